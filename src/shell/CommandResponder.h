#pragma once

#include <QString>

#include <optional>

// What a command's menu item or toolbar item shows at one moment.
struct CommandState {
    bool enabled = false;
    QString title;               // set to retitle a menu item; empty keeps its title
    bool isMenuItem = true;      // false for a toolbar item
    std::optional<bool> checked; // set for a toggle shown with a check mark
};

// A link of the chain a menu or toolbar command travels: the focused screen (any widget holding or holding
// the keyboard focus, or the screen shown), then the window, then the application. The first link that
// takes the command decides whether it is enabled and performs it; a command no link takes is disabled.
class CommandResponder {
public:
    virtual ~CommandResponder() = default;
    // True when this link takes the command; `state` then says whether it is enabled now.
    virtual bool validateCommand(const QString& command, CommandState& state) = 0;
    virtual void performCommand(const QString& command) = 0;
};
