#include "shell/Screens.h"

#include "import/banksync/ui/BankLink.h"
#include "planning/panes/PreferencePanes.h"
#include "reports/breakdown/BreakdownCommands.h"
#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"
#include "transactions/print/TransactionPrinting.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    PreferencePanes::install();
    BankLink::install();
    ShellPreferences::install();
    TransactionPrinting::install();
    BreakdownCommands::install();
}

} // namespace Screens
