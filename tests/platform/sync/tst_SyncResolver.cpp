// Resolution of concurrent changes: whatever order they arrive in, every computer ends with the same
// data, and the winner is the one the registers' stamps name.

#include "SyncTestStore.h"
#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncResolver.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace synctest;
using Op = SyncChange::Operation;

namespace {
// Devices compare as text here, so low sorts below high because "1" comes before "A". Rows with
// equal clocks depend on that order.
const QString low = QStringLiteral("11111111-0000-0000-0000-000000000000");
const QString high = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000");

// Builds a change stamped (wall, counter, device) and leaves its life at the default. Only
// updateIn names the life an update belongs to, so updates built directly with this helper carry
// no such information.
SyncChange change(Op operation, const QString& entity, const QString& id, QJsonObject values, int64_t wall,
                  const QString& device, uint32_t counter = 0) {
    return {entity, id, operation, std::move(values), {{wall, counter}, device}, {}};
}

// Sets all four values, so an insert competes for each of them, including a category that is
// explicitly null. Amounts are strings, which is how the comparisons below read them.
QJsonObject txn(const QString& payee, const QString& amount = "-1") {
    return {{"amount", amount}, {"payee", payee}, {"date", "2026-03-01"}, {"category", QJsonValue::Null}};
}

// An update made in the life that began with the insert stamped (lifeWall, lifeCounter) by lifeDevice.
SyncChange updateIn(const QString& id, QJsonObject values, int64_t wall, const QString& device,
                    int64_t lifeWall, const QString& lifeDevice, uint32_t lifeCounter = 0) {
    SyncChange result = change(Op::Update, "Transaction", id, std::move(values), wall, device);
    // Must repeat the insert's whole stamp, counter and device included. An update of "Seed Y"
    // below therefore passes 0, y and 65534, not just the wall time.
    result.life = SyncStamp{{lifeWall, lifeCounter}, lifeDevice};
    return result;
}

using Changes = QList<SyncChange>;
using Before = QList<QPair<int, int>>; // (a, b): change a is always applied before change b
} // namespace

// Has to stand at global scope, hence after the unnamed namespace closes. Once the element type is
// registered, Qt accepts QList<SyncChange> as a test column; Before is built from int alone and
// needs no declaration.
Q_DECLARE_METATYPE(SyncChange)

class tst_SyncResolver : public QObject {
    Q_OBJECT
private slots:
    void sameResultInEveryOrder_data() {
        QTest::addColumn<Changes>("prefix");     // applied first, in this order (causally earlier)
        QTest::addColumn<Changes>("concurrent"); // applied in every order after the prefix
        QTest::addColumn<QString>("expected");   // the Transaction's payee, "-" when it is gone

        const SyncChange created = change(Op::Insert, "Transaction", "T", txn("Start"), 50, low);
        // Both updates are stamped (100, 0), so only the device is left to decide, and "High" must
        // win in both orders.
        QTest::newRow("equal clocks: the higher device wins")
            << Changes{created}
            << Changes{change(Op::Update, "Transaction", "T", {{"payee", "Low"}}, 100, low),
                       change(Op::Update, "Transaction", "T", {{"payee", "High"}}, 100, high)}
            << "High";
        // At wall 100 the counters 1 and 0 differ, and the counter is compared before the device.
        // The lower device therefore wins.
        QTest::newRow("a later clock wins over a higher device")
            << Changes{created}
            << Changes{change(Op::Update, "Transaction", "T", {{"payee", "Late"}}, 100, low, 1),
                       change(Op::Update, "Transaction", "T", {{"payee", "Early"}}, 100, high, 0)}
            << "Late";
        // Stamp 200 is later than the delete's 100, yet an update cannot bring a record back; only
        // an insert can, as the next row shows.
        QTest::newRow("a delete wins over a later update")
            << Changes{created}
            << Changes{change(Op::Delete, "Transaction", "T", {}, 100, low),
                       change(Op::Update, "Transaction", "T", {{"payee", "Later"}}, 200, high)}
            << "-";
        // The insert at 200 is later than the delete at 100 and starts the record anew. The
        // expected payee says nothing about the amount, so it is the dump comparison that catches
        // the update at 60 leaking in under some orders.
        QTest::newRow("added again after its delete")
            << Changes{created}
            << Changes{change(Op::Delete, "Transaction", "T", {}, 100, low),
                       change(Op::Insert, "Transaction", "T", txn("Again"), 200, high),
                       change(Op::Update, "Transaction", "T", {{"amount", "-3"}}, 60, low)}
            << "Again";
        // Same shape as the row above, but 80 is below the delete's 100. The insert must not
        // revive the record even when it arrives last.
        QTest::newRow("an insert older than the delete stays deleted")
            << Changes{created}
            << Changes{change(Op::Delete, "Transaction", "T", {}, 100, low),
                       change(Op::Insert, "Transaction", "T", txn("Seeded"), 80, high)}
            << "-";
        // With no prefix, the update can arrive before any record exists and must not be lost or
        // fail. For the payee, counter 65535 beats 65534 at wall 0, so "First" stands although the
        // other insert may come later.
        QTest::newRow("an insert of an existing record merges value by value")
            << Changes{}
            << Changes{change(Op::Insert, "Transaction", "T", txn("First", "-1"), 0, high, 65535),
                       change(Op::Insert, "Transaction", "T", txn("Second", "-2"), 0, low, 65534),
                       change(Op::Update, "Transaction", "T", {{"amount", "-9"}}, 100, low)}
            << "First";
        // The split's own update at 200 is later than the delete of its parent at 100. The split
        // must still go, and the test checks that none is left.
        QTest::newRow("a split of a deleted transaction stays deleted")
            << Changes{created,
                       change(Op::Insert, "Split", "S", {{"amount", "-1"}, {"transaction", "T"}}, 51, low)}
            << Changes{change(Op::Delete, "Transaction", "T", {}, 100, high),
                       change(Op::Update, "Split", "S", {{"amount", "-4"}}, 200, low)}
            << "-";
    }
    void sameResultInEveryOrder() {
        QFETCH(Changes, prefix);
        QFETCH(Changes, concurrent);
        QFETCH(QString, expected);
        QList<int> order(concurrent.size());
        // std::next_permutation visits every order only when it starts from the sorted one. Three
        // concurrent changes give six passes.
        std::iota(order.begin(), order.end(), 0);
        QString firstDump;
        do {
            QTemporaryDir dir;
            // A new store for each pass keeps one order's data out of the next. It is declared
            // after dir, so it is closed before the directory is removed.
            TestStore store(dir.filePath("store.sqlite"),
                            std::make_shared<SyncCapture>(std::make_shared<HybridLogicalClock>()));
            QVERIFY(!SyncDatabase::ensureTables(store.database()));
            SyncDatabase database(store.database());
            SyncResolver resolver(store, database);
            for (const auto& c : prefix)
                QVERIFY(!resolver.apply(c));
            for (int i : order)
                QVERIFY(!resolver.apply(concurrent[i]));
            // Seeing the same changes again changes nothing.
            for (int i : order)
                QVERIFY(!resolver.apply(concurrent[i]));
            // A missing record reads as "-", which lets one column express both outcomes; no row
            // may use "-" as a real payee.
            const auto t = store.object("Transaction", "T");
            QCOMPARE(t ? t->value("payee").toString() : QString("-"), expected);
            if (store.object("Transaction", "T"))
                QVERIFY(store.count("Split") == 0 || store.object("Split", "S"));
            else
                QCOMPARE(store.count("Split"), 0);
            // Covers more than the payee, and is taken after the repeated changes, so a repeat
            // that altered data in only some orders would show up here too.
            const QString dump = store.dump();
            if (firstDump.isNull())
                firstDump = dump;
            QCOMPARE(dump, firstDump);
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // A well-known identifier deleted on one computer and added again, while others still edit or delete
    // the life that ended: every order of arrival that respects what each computer had seen ends the same.
    void reusedIdentityInEveryCausalOrder_data() {
        QTest::addColumn<Changes>("changes");
        QTest::addColumn<Before>("before");
        QTest::addColumn<QString>("expected"); // the Transaction's payee, "-" when it is gone

        // z sorts between the other two, since "1" < "5" < "A".
        const QString x = low, y = high, z = QStringLiteral("55555555-0000-0000-0000-000000000000");
        const SyncChange created = change(Op::Insert, "Transaction", "T", txn("Start", "-1"), 50, x);
        const SyncChange deleted = change(Op::Delete, "Transaction", "T", {}, 100, x);
        const SyncChange again = change(Op::Insert, "Transaction", "T", txn("Again", "-2"), 200, x);
        // Names the life begun at (50, 0, x) whatever its own wall time. It sets both payee and
        // amount, so a leak into the new life shows in either value.
        const auto oldLife = [&](const QString& payee, int64_t wall, const QString& device) {
            return updateIn("T", {{"payee", payee}, {"amount", "-8"}}, wall, device, 50, x);
        };
        // The pairs put change 0 first and 1 before 2, while 3 may fall anywhere after 0: three of
        // the 24 orders remain. The update's 250 beats the insert's 200 by the clock, but it
        // belongs to life 50 and loses.
        QTest::newRow("an update of the ended life loses, even later than the new insert")
            << Changes{created, deleted, again, oldLife("Old life", 250, y)} << Before{{0, 1}, {1, 2}, {0, 3}}
            << "Again";
        // Life decides before the clock: the update at 300 names life 200 and stands, while the
        // one at 400 names life 50 and is dropped.
        QTest::newRow("an update of the new life wins, one of the ended life loses")
            << Changes{created, deleted, again, updateIn("T", {{"payee", "New life"}}, 300, z, 200, x),
                       oldLife("Old life", 400, y)}
            << Before{{0, 1}, {1, 2}, {2, 3}, {0, 4}} << "New life";
        // The delete at 150 is older than the insert at 200, so it cannot end that life even when
        // it arrives last.
        QTest::newRow("a concurrent delete older than the new life does nothing")
            << Changes{created, deleted, again, change(Op::Delete, "Transaction", "T", {}, 150, y)}
            << Before{{0, 1}, {1, 2}, {0, 3}} << "Again";
        // No pair links changes 2 and 4, because y deletes without having seen the new insert. Its
        // 260 is later than 200, and that alone ends the new life. The pair {3, 4} keeps y's own
        // changes in the order it made them.
        QTest::newRow("a concurrent delete later than the new life ends it")
            << Changes{created, deleted, again, oldLife("Old life", 250, y),
                       change(Op::Delete, "Transaction", "T", {}, 260, y)}
            << Before{{0, 1}, {1, 2}, {0, 3}, {3, 4}} << "-";
        // The update at 400 is later than the final delete at 300 but belongs to life 50, so the
        // record stays gone.
        QTest::newRow("a delete after the new life ends it for good")
            << Changes{created,
                       deleted,
                       again,
                       updateIn("T", {{"payee", "New life"}}, 250, y, 200, x),
                       change(Op::Delete, "Transaction", "T", {}, 300, y),
                       oldLife("Old life", 400, z)}
            << Before{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 5}} << "-";
        // Two independent chains, 1-2 from y and 0-3-4 from x, interleave in ten ways. Here the
        // edit names y's own seed as its life, not x's.
        QTest::newRow("seeded on two computers, deleted on one and added again")
            << Changes{change(Op::Insert, "Transaction", "T", txn("Seed X"), 0, x, 65535),
                       change(Op::Insert, "Transaction", "T", txn("Seed Y"), 0, y, 65534),
                       updateIn("T", {{"payee", "Edited Y"}}, 150, y, 0, y, 65534), deleted, again}
            << Before{{1, 2}, {0, 3}, {3, 4}} << "Again";
        // x adds T; y, having it, deletes it; z, knowing neither, adds T too, later than the delete; x
        // edits its T later still. Whatever reaches a computer first, z's values stand.
        QTest::newRow("an insert unaware of a life that another deletes and a third edits later")
            << Changes{change(Op::Insert, "Transaction", "T", txn("From x", "-1"), 100, x),
                       change(Op::Delete, "Transaction", "T", {}, 105, y),
                       change(Op::Insert, "Transaction", "T", txn("From z", "-2"), 110, z),
                       updateIn("T", {{"payee", "Edited by x"}, {"amount", "-9"}}, 120, x, 100, x)}
            << Before{{0, 1}, {0, 3}} << "From z";
    }
    void reusedIdentityInEveryCausalOrder() {
        QFETCH(Changes, changes);
        QFETCH(Before, before);
        QFETCH(QString, expected);
        QList<int> order(changes.size());
        std::iota(order.begin(), order.end(), 0);
        QString firstDump;
        int orders = 0;
        do {
            // The inverse of order: it gives the arrival place of each change. Order {0, 3, 1, 2}
            // yields {0, 2, 3, 1}, so the pair {1, 2} compares 2 with 3 and holds.
            QList<int> position(order.size());
            for (int i = 0; i < order.size(); ++i)
                position[order[i]] = i;
            // Skips orders no computer could see. In a do-while loop, continue still evaluates the
            // condition, so the next permutation is reached.
            if (std::any_of(before.begin(), before.end(),
                            [&](const auto& pair) { return position[pair.first] > position[pair.second]; }))
                continue;
            ++orders;
            QTemporaryDir dir;
            TestStore store(dir.filePath("store.sqlite"),
                            std::make_shared<SyncCapture>(std::make_shared<HybridLogicalClock>()));
            QVERIFY(!SyncDatabase::ensureTables(store.database()));
            SyncDatabase database(store.database());
            SyncResolver resolver(store, database);
            for (int i : order)
                QVERIFY(!resolver.apply(changes[i]));
            const auto t = store.object("Transaction", "T");
            QCOMPARE(t ? t->value("payee").toString() : QString("-"), expected);
            const QString dump = store.dump();
            if (firstDump.isNull())
                firstDump = dump;
            QCOMPARE(dump, firstDump);
        } while (std::next_permutation(order.begin(), order.end()));
        // With a single permitted order the dump would only be compared with itself, so a row
        // whose pairs are too strict fails here.
        QVERIFY(orders > 1);
    }

    void mergedValuesKeepTheirOwnStamps() {
        // "Second"'s insert has the lower stamp, but its later update of the amount wins that value alone.
        QTemporaryDir dir;
        TestStore store(dir.filePath("store.sqlite"),
                        std::make_shared<SyncCapture>(std::make_shared<HybridLogicalClock>()));
        QVERIFY(!SyncDatabase::ensureTables(store.database()));
        SyncDatabase database(store.database());
        SyncResolver resolver(store, database);
        QVERIFY(!resolver.apply(change(Op::Insert, "Transaction", "T", txn("First", "-1"), 0, high, 65535)));
        QVERIFY(!resolver.apply(change(Op::Update, "Transaction", "T", {{"amount", "-9"}}, 100, low)));
        // Each value is weighed against its own stamp: for the payee 50 beats 0, but for the
        // amount 50 loses to the update's 100.
        QVERIFY(!resolver.apply(change(Op::Insert, "Transaction", "T", txn("Newer", "-2"), 50, low)));
        QCOMPARE(store.object("Transaction", "T")->value("payee").toString(), QString("Newer"));
        QCOMPARE(store.object("Transaction", "T")->value("amount").toString(), QString("-9"));
        // The resolver gathers its report over all three calls. The record was new to the store,
        // so it counts once as inserted, and the later changes to it are not listed as updates.
        QCOMPARE(resolver.changed().inserted.size(), 1);
        QVERIFY(resolver.changed().updated.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SyncResolver)
#include "tst_SyncResolver.moc"
