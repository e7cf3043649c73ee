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

    // Redo is offered only while the undone steps are still the newest thing that happened: a new change,
    // open or saved, makes them unreachable, and so does dropping every action (an import does).
    void redoIsOfferedOnlyRightAfterAnUndo_data() {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("redoOffered");
        QTest::addColumn<bool>("undoOffered");
        QTest::newRow("the undo") << "nothing" << true << true;
        QTest::newRow("a new change still open") << "open change" << false << true;
        QTest::newRow("a new change saved") << "saved change" << false << true;
        QTest::newRow("a new change joined to the one before") << "joined change" << false << true;
        QTest::newRow("every action dropped") << "all dropped" << false << false;
        QTest::newRow("every action dropped with a change open")
            << "open, then all dropped" << false << false;
    }
    void redoIsOfferedOnlyRightAfterAnUndo() {
        QFETCH(QString, after);
        QFETCH(bool, redoOffered);
        QFETCH(bool, undoOffered);
        Changes changes;
        const UndoManager::GroupMark first = changes.saved(1);
        changes.saved(2);
        changes.undo.undo();
        QCOMPARE(changes.state, QList<int>{1});
        if (after.startsWith("open"))
            changes.append(3);
        else if (after == "saved change")
            changes.saved(3);
        else if (after == "joined change") {
            QVERIFY(changes.undo.joinGroupsSince(first));
            changes.saved(3);
        }
        if (after.endsWith("all dropped"))
            changes.undo.removeAllActions();
        QCOMPARE(changes.undo.canRedo(), redoOffered);
        QCOMPARE(changes.undo.canUndo(), undoOffered);
        const QList<int> before = changes.state;
        changes.undo.redo();
        if (!redoOffered)
            QCOMPARE(changes.state, before); // a redo reached anyway does nothing
        else
            QCOMPARE(changes.state, (QList<int>{1, 2}));
    }

    // A change still open when its groups are dropped goes with them: the next undo takes back the change
    // before, not the dropped one.
    void anOpenChangeGoesWithTheGroupsDropped() {
        Changes changes;
        changes.saved(1);
        const UndoManager::GroupMark made = changes.saved(2);
        changes.append(3); // open
        QVERIFY(changes.undo.dropGroupsSince(made));
        changes.undo.undo();
        QCOMPARE(changes.state, (QList<int>{2, 3}));
        QVERIFY(!changes.undo.canUndo());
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
