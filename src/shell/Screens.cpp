#include "shell/Screens.h"

#include "import/banksync/ui/BankLink.h"
#include "planning/panes/PreferencePanes.h"
#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    PreferencePanes::install();
    BankLink::install();
    ShellPreferences::install();
}

} // namespace Screens
