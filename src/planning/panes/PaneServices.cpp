/*
 * Gives the panes access to the application's shared controller and alerts without keeping any
 * state.
 */
#include "planning/panes/PaneServices.h"

#include "platform/foundation/Assert.h"
#include "shell/AppController.h"

ObjectContext& PaneServices::mainContext() {
    AppController* app = AppController::shared();
    DL_ASSERT(app != nullptr && app->managedObjectContext() != nullptr,
              "preference pane without a main context");
    return *app->managedObjectContext();
}

std::function<void()> PaneServices::centralSave() {
    return [] {
        // Looked up when the handler runs, not when it is made, so calling it without a controller
        // does nothing.
        if (AppController* app = AppController::shared())
            app->save();
    };
}

int PaneServices::runAlert(const AlertRequest& request, QWidget* sheetParent) {
    return Alerts::run(request, sheetParent);
}
