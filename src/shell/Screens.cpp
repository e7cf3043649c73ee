#include "shell/Screens.h"

#include "planning/scheduled/ScheduledScreen.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    ScheduledScreen::install();
}

} // namespace Screens
