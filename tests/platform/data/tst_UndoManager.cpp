// Undo groups: the newest hundred are kept; the groups of one change made in several saves are joined
// into one, or forgotten when the change was taken back again. The state undone is a list of numbers,
// each change appending one and registering its removal.

#include "platform/data/UndoManager.h"

#include <QtTest>

namespace {
struct Changes {
    UndoManager undo;
    QList<int> state;

    void append(int value) {
        state.append(value);
        undo.registerUndo([this, value] { remove(value); });
    }
    void remove(int value) {
        state.removeOne(value);
        undo.registerUndo([this, value] { append(value); });
    }
    // One change in a group of its own, as a save closes it.
    UndoManager::GroupMark saved(int value) {
        append(value);
        undo.endUndoGrouping();
        return undo.lastGroupMark();
    }
};
} // namespace

class tst_UndoManager : public QObject {
    Q_OBJECT
private slots:
    void onlyTheNewestGroupsAreKept() {
        Changes changes;
        const int made = int(UndoManager::kLevelsOfUndo) + 50;
        const UndoManager::GroupMark first = changes.saved(0);
        for (int i = 1; i < made; ++i)
            changes.saved(i);
        QCOMPARE(changes.undo.actionCount(), UndoManager::kLevelsOfUndo);
        int undone = 0;
        while (changes.undo.canUndo()) {
            changes.undo.undo();
            ++undone;
        }
        QCOMPARE(undone, int(UndoManager::kLevelsOfUndo));
        QCOMPARE(changes.state.size(), made - int(UndoManager::kLevelsOfUndo));
        QVERIFY(!changes.undo.joinGroupsSince(first)); // dropped past the limit
    }

    void joinedGroupsAreUndoneAndRedoneWhole() {
        Changes changes;
        changes.saved(1);
        const UndoManager::GroupMark entry = changes.saved(2);
        changes.saved(3);
        changes.append(4); // still open
        QVERIFY(changes.undo.joinGroupsSince(entry));
        changes.append(5); // joins the open group until it is closed
        changes.undo.endUndoGrouping();

        changes.undo.undo();
        QCOMPARE(changes.state, QList<int>{1});
        changes.undo.redo();
        QCOMPARE(changes.state, (QList<int>{1, 2, 3, 4, 5}));
        changes.undo.undo();
        changes.undo.undo();
        QCOMPARE(changes.state, QList<int>{});
        QVERIFY(!changes.undo.joinGroupsSince(entry)); // undone: no longer on the stack
    }

    void droppedGroupsLeaveTheEarlierChangeToUndo() {
        Changes changes;
        changes.saved(1);
        const UndoManager::GroupMark made = changes.saved(2);
        changes.remove(2);
        changes.undo.endUndoGrouping();
        QVERIFY(changes.undo.dropGroupsSince(made));
        QCOMPARE(changes.state, QList<int>{1});
        changes.undo.undo();
        QCOMPARE(changes.state, QList<int>{});
        QVERIFY(!changes.undo.canUndo());
        QVERIFY(!changes.undo.dropGroupsSince(0));
    }
};

QTEST_GUILESS_MAIN(tst_UndoManager)
#include "tst_UndoManager.moc"
