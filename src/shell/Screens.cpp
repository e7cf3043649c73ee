/*
 * Calls the install function of each module in one fixed sequence; a module left out of the list
 * is not installed by this call.
 */
#include "shell/Screens.h"

#include "import/banksync/ui/BankLink.h"
#include "import/ui/ImportCommands.h"
#include "planning/budget/BudgetScreen.h"
#include "planning/panes/PreferencePanes.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "reports/breakdown/BreakdownCommands.h"
#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"
#include "transactions/print/TransactionPrinting.h"

namespace Screens {

// No flag remembers an earlier call, so a second one would run every install again.
void installAll() {
    AccountViewController::install();
    ImportCommands::install();
    BudgetScreen::install();
    PreferencePanes::install();
    BankLink::install();
    ScheduledScreen::install();
    ShellPreferences::install();
    TransactionPrinting::install();
    BreakdownCommands::install();
}

} // namespace Screens
