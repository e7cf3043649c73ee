#pragma once

#include "widgets/Alerts.h"

#include <functional>

class ObjectContext;
class QWidget;

// What the preference panes take from the application: the main context, the central save and the alert
// seam.
class PaneServices {
public:
    static ObjectContext& mainContext();
    static std::function<void()> centralSave();
    // Window-modal over the window of `sheetParent` when given (a sheet on the pane), else application-modal.
    static int runAlert(const AlertRequest& request, QWidget* sheetParent);
};
