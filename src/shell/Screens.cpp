#include "shell/Screens.h"

#include "import/ui/ImportCommands.h"
#include "transactions/AccountViewController.h"

namespace Screens {

void installAll() {
    AccountViewController::install();
    ImportCommands::install();
}

} // namespace Screens
