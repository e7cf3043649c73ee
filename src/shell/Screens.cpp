#include "shell/Screens.h"

#include "planning/budget/BudgetScreen.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    BudgetScreen::install();
}

} // namespace Screens
