#include "platform/data/UndoManager.h"

void UndoManager::registerUndo(Action action) {
    if (!isUndoRegistrationEnabled())
        return;
    if (!undoing_ && !redoing_ && !open_)
        redoStack_.clear(); // a new change makes the undone steps unreachable
    open_ = true;
    current_.push_back(std::move(action));
}

void UndoManager::beginUndoGrouping() {
    endUndoGrouping();
    open_ = true;
}

void UndoManager::endUndoGrouping() {
    if (undoing_ || redoing_)
        return;
    if (!current_.empty())
        undoStack_.push_back(std::move(current_));
    current_.clear();
    open_ = false;
}

bool UndoManager::canUndo() const {
    return !undoStack_.empty() || !current_.empty();
}

bool UndoManager::canRedo() const {
    return !redoStack_.empty() && current_.empty();
}

void UndoManager::undo() {
    endUndoGrouping();
    if (undoStack_.empty())
        return;
    Group group = std::move(undoStack_.back());
    undoStack_.pop_back();
    undoing_ = true;
    for (auto action = group.rbegin(); action != group.rend(); ++action)
        (*action)();
    undoing_ = false;
    if (!current_.empty())
        redoStack_.push_back(std::move(current_));
    current_.clear();
    open_ = false;
}

void UndoManager::redo() {
    endUndoGrouping();
    if (redoStack_.empty())
        return;
    Group group = std::move(redoStack_.back());
    redoStack_.pop_back();
    redoing_ = true;
    for (auto action = group.rbegin(); action != group.rend(); ++action)
        (*action)();
    redoing_ = false;
    if (!current_.empty())
        undoStack_.push_back(std::move(current_));
    current_.clear();
    open_ = false;
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    current_.clear();
    open_ = false;
}
