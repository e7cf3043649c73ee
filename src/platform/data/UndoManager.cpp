/*
 * Keeps undo and redo as stacks of action groups. Registered actions gather in an open group until
 * endUndoGrouping() closes it onto the undo stack. Undoing runs a group backwards, and whatever
 * its actions register meanwhile becomes the matching redo group; redoing does the reverse. Marks
 * name closed groups, so that later ones can be merged or discarded.
 */
#include "platform/data/UndoManager.h"

#include <algorithm>

void UndoManager::registerUndo(Action action) {
    if (!isUndoRegistrationEnabled())
        return;
    // A new change makes the undone steps unreachable, also one that joins a group already open.
    if (!undoing_ && !redoing_)
        redoStack_.clear();
    open_ = true;
    current_.push_back(std::move(action));
}

// Each push takes a fresh mark, so a group that was undone and redone no longer answers to its old
// one. Beyond the limit the oldest groups are dropped.
void UndoManager::push(std::deque<Group>& stack, std::vector<Action> actions) {
    stack.push_back({nextMark_++, std::move(actions)});
    while (stack.size() > kLevelsOfUndo)
        stack.pop_front();
}

void UndoManager::endUndoGrouping() {
    // An action that ends a grouping while it runs must not split the group being gathered for the
    // opposite stack.
    if (undoing_ || redoing_)
        return;
    if (!current_.empty())
        push(undoStack_, std::move(current_));
    current_.clear();
    open_ = false;
}

bool UndoManager::canUndo() const {
    return !undoStack_.empty() || !current_.empty();
}

bool UndoManager::canRedo() const {
    return !redoStack_.empty();
}

void UndoManager::undo() {
    endUndoGrouping();
    if (undoStack_.empty())
        return;
    Group group = std::move(undoStack_.back());
    undoStack_.pop_back();
    undoing_ = true;
    // Actions A, B run as B, A and register B', A'; redo, also backwards, then runs A', B'.
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action)
        (*action)();
    undoing_ = false;
    if (!current_.empty())
        push(redoStack_, std::move(current_));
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
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action)
        (*action)();
    redoing_ = false;
    if (!current_.empty())
        push(undoStack_, std::move(current_));
    current_.clear();
    open_ = false;
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    current_.clear();
    open_ = false;
}

UndoManager::GroupMark UndoManager::lastGroupMark() const {
    return undoStack_.empty() ? 0 : undoStack_.back().mark;
}

std::deque<UndoManager::Group>::iterator UndoManager::groupOf(GroupMark mark) {
    // During an undo or redo the stacks are in motion, so no mark is found.
    if (mark == 0 || undoing_ || redoing_)
        return undoStack_.end();
    return std::find_if(undoStack_.begin(), undoStack_.end(),
                        [mark](const Group& group) { return group.mark == mark; });
}

// The marked group is included: with groups 3, 4, 5, joining since 4 reopens 4 and 5 together with
// the open actions and leaves 3 closed.
bool UndoManager::joinGroupsSince(GroupMark mark) {
    const auto first = groupOf(mark);
    if (first == undoStack_.end())
        return false;
    // The actions stay in the order they were registered; undo runs them newest first.
    std::vector<Action> joined;
    for (auto group = first; group != undoStack_.end(); ++group)
        std::move(group->actions.begin(), group->actions.end(), std::back_inserter(joined));
    std::move(current_.begin(), current_.end(), std::back_inserter(joined));
    undoStack_.erase(first, undoStack_.end());
    current_ = std::move(joined);
    open_ = true;
    return true;
}

// Discards the marked group, the later ones and the open actions without running them.
bool UndoManager::dropGroupsSince(GroupMark mark) {
    const auto first = groupOf(mark);
    if (first == undoStack_.end())
        return false;
    undoStack_.erase(first, undoStack_.end());
    current_.clear();
    open_ = false;
    return true;
}
