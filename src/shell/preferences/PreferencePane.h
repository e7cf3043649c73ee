#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// One pane of the preferences window: what its button shows, its identifier and its view. The window
// takes the pane over and keeps it for the rest of the run.
class PreferencePane {
public:
    virtual ~PreferencePane() = default;
    virtual QString title() const = 0;
    virtual QString identifier() const = 0;
    virtual QIcon image() const = 0;
    // Made once; the window holds it from then on.
    virtual QWidget* view() = 0;
    // The window opens again: what the pane shows may have changed meanwhile.
    virtual void reloadData() {}
};
