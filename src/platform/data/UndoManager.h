#pragma once

#include <QString>

#include <functional>
#include <vector>

// Undo and redo of a context's changes, in groups. Every change registers the action that reverses
// it; running an undo group registers the reverse actions as a redo group, and the other way round.
// A group is opened by the first registration and closed by endUndoGrouping() (the context's save
// closes it too).
class UndoManager {
public:
    using Action = std::function<void()>;

    void registerUndo(Action action);
    void beginUndoGrouping();
    void endUndoGrouping();
    bool isGroupOpen() const { return open_; }

    bool canUndo() const;
    bool canRedo() const;
    void undo(); // closes an open group first
    void redo();
    void removeAllActions();

    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0)
            --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

private:
    using Group = std::vector<Action>;
    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    Group current_;
    bool open_ = false;
    bool undoing_ = false;
    bool redoing_ = false;
    int disabled_ = 0;
};
