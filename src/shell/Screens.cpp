#include "shell/Screens.h"

#include "planning/scheduled/ScheduledScreen.h"
#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    ScheduledScreen::install();
    ShellPreferences::install();
}

} // namespace Screens
