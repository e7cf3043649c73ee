/*
 * Asks the command's receiver for its state whenever the event loop is about to wait, and once
 * more at a click. Both paths choose the receiver alike: the target if one is set, otherwise the
 * first router found going up the windows.
 */
#include "shell/ValidatedButton.h"

#include "shell/CommandResponder.h"
#include "shell/CommandRouter.h"

#include <QAbstractEventDispatcher>
#include <QThread>

ValidatedButton::ValidatedButton(QWidget* parent) : QPushButton(parent) {
    // Otherwise Qt would let the Enter key press this button in a dialog.
    setAutoDefault(false);
    // The event loop's pass ends once the events in hand are done: what the window's update was for.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ValidatedButton::validate);
    connect(this, &QPushButton::clicked, this, &ValidatedButton::perform);
}

CommandRouter* ValidatedButton::router() const {
    // Climbs from a window to the window its parent widget lies in, and ends at one without a
    // parent.
    for (const QWidget* window = this->window(); window != nullptr;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (CommandRouter* found = CommandRouter::of(window))
            return found;
    return nullptr;
}

void ValidatedButton::validate() {
    if (!isVisible() || command_.isEmpty())
        return;
    bool enabled = false;
    // A target that has been deleted reads as null here, and the window's chain is asked instead.
    if (target_) {
        CommandState state;
        state.isMenuItem = false;
        auto* responder = dynamic_cast<CommandResponder*>(target_.data());
        enabled = responder != nullptr && responder->validateCommand(command_, state) && state.enabled;
    } else if (CommandRouter* chain = router()) {
        enabled = chain->validate(command_, false).enabled;
    }
    if (enabled != isEnabled())
        setEnabled(enabled);
}

void ValidatedButton::perform() {
    // The state may have changed since the last pass, so it is checked again before anything is
    // sent.
    validate();
    if (!isEnabled())
        return;
    if (target_) {
        CommandState state;
        state.isMenuItem = false;
        if (auto* responder = dynamic_cast<CommandResponder*>(target_.data());
            responder && responder->validateCommand(command_, state) && state.enabled)
            responder->performCommand(command_);
    } else if (CommandRouter* chain = router()) {
        chain->perform(command_);
    }
}
