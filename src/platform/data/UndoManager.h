#pragma once

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

// Undo and redo of a context's changes, in groups. Every change registers the action that reverses
// it; running an undo group registers the reverse actions as a redo group, and the other way round.
// A group is opened by the first registration and closed by endUndoGrouping() (the context's save
// closes it too). Only the newest kLevelsOfUndo groups are kept: a context saved at every change would
// otherwise keep every change of the run.
class UndoManager {
public:
    using Action = std::function<void()>;
    // Names one closed undo group for as long as it stays on the undo stack; 0 names none.
    using GroupMark = quint64;
    static constexpr std::size_t kLevelsOfUndo = 100;

    void registerUndo(Action action);
    void endUndoGrouping();

    bool canUndo() const;
    bool canRedo() const;
    void undo(); // closes an open group first
    void redo();
    void removeAllActions();

    // The newest closed group on the undo stack; 0 when there is none.
    GroupMark lastGroupMark() const;
    // Makes the group of `mark` and every newer one (an open group included) the open group, which the
    // next save closes, so that one change the person made in several saves is undone whole. False,
    // changing nothing, when that group is no longer on the undo stack (undone, dropped past the limit,
    // or all actions removed).
    bool joinGroupsSince(GroupMark mark);
    // Forgets the group of `mark` and every newer one (an open group included), for a change the person
    // made and took back again, whose undo would do nothing they could see. False, changing nothing,
    // when that group is no longer on the undo stack.
    bool dropGroupsSince(GroupMark mark);

    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0)
            --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

private:
    struct Group {
        GroupMark mark = 0;
        std::vector<Action> actions;
    };
    void push(std::deque<Group>& stack, std::vector<Action> actions);
    std::deque<Group>::iterator groupOf(GroupMark mark);

    std::deque<Group> undoStack_;
    std::deque<Group> redoStack_;
    std::vector<Action> current_;
    GroupMark nextMark_ = 1;
    bool open_ = false;
    bool undoing_ = false;
    bool redoing_ = false;
    int disabled_ = 0;
};
