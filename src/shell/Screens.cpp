#include "shell/Screens.h"

#include "planning/budget/BudgetScreen.h"
#include "planning/panes/PreferencePanes.h"
#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    BudgetScreen::install();
    PreferencePanes::install();
    ShellPreferences::install();
}

} // namespace Screens
