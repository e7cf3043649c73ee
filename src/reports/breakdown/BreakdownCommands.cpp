/*
 * Connects two named menu commands, print and CSV export, to the breakdown screen. Each looks the
 * screen up when it runs, so installing needs no screen to exist yet, and does nothing when none
 * is showing.
 */
#include "reports/breakdown/BreakdownCommands.h"

#include "reports/breakdown/BreakdownScreen.h"
#include "shell/AppController.h"
#include "shell/MainToolbar.h"
#include "shell/MenuCommands.h"

namespace {
// The breakdown screen while it is the screen shown, else none.
BreakdownScreen* shownBreakdown() {
    AppController* app = AppController::shared();
    BreakdownScreen* screen = app ? app->breakdownController() : nullptr;
    // A screen that exists but is hidden, itself or through a parent, counts as none, so a command
    // cannot act on something out of sight.
    return screen && screen->isVisible() ? screen : nullptr;
}
} // namespace

namespace BreakdownCommands {

void install() {
    MenuCommands::registerPerformer(QStringLiteral("printBreakdown"),
                                    {[] {
                                         if (BreakdownScreen* screen = shownBreakdown())
                                             screen->print();
                                     },
                                     {}});
    MenuCommands::registerPerformer(QStringLiteral("exportBreakdownCSV"),
                                    {[] {
                                         if (BreakdownScreen* screen = shownBreakdown())
                                             screen->exportCSV();
                                     },
                                     {}});
}

} // namespace BreakdownCommands
