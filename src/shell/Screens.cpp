#include "shell/Screens.h"

#include "planning/panes/PreferencePanes.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    PreferencePanes::install();
}

} // namespace Screens
