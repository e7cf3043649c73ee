#include "shell/Screens.h"

#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
}

} // namespace Screens
