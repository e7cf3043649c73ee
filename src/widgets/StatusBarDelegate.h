#pragma once

// What a screen that holds a status bar answers to. A screen that does not care about clicks on the
// status text keeps the empty default.
class StatusBarDelegate {
public:
    virtual ~StatusBarDelegate() = default;
    virtual void statusFieldClicked() {}
};
