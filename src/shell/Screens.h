#pragma once

// Every screen, sheet, pane and menu command built outside the shell registers itself here once, before
// start-up: the executable calls installAll(), and a test installs the screens it drives.
namespace Screens {
void installAll();
}
