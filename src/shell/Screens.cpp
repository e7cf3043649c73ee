#include "shell/Screens.h"

#include "shell/preferences/ShellPreferences.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    ShellPreferences::install();
}

} // namespace Screens
