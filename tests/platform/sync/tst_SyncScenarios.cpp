// Two computers, each with its own replica of the shared folder, kept in step by a courier that
// misbehaves on purpose. Every scenario ends with both computers merging twice and holding equal data.

#include "SyncTestWorld.h"
#include "platform/foundation/Clock.h"
#include "platform/sync/SyncFolder.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace synctest;

namespace {

// ---- the scenarios ----

void disjointEdits(World& w) {
    CHECKED(w.bothJoin());
    const QString food = w.categoryNamed(w.a, "Food");
    w.at(10);
    QVERIFY(!w.a.store->insert("Transaction", "T-A", transaction("-12.5", "Baker", food)));
    QVERIFY(!w.a.store->update("Currency", "USD", {{"rate", "1.0825"}}));
    w.at(11);
    QVERIFY(!w.b.store->insert("Transaction", "T-B", transaction("-40", "Grocer")));
    QVERIFY(!w.b.store->update("Currency", "EUR", {{"rate", "0.9999"}}));
    CHECKED(w.settle());
    QCOMPARE(w.b.store->object("Transaction", "T-A")->value("category").toString(), food);
    QCOMPARE(w.a.store->object("Currency", "EUR")->value("rate").toString(), QString("0.9999"));
    QCOMPARE(w.b.store->object("Currency", "USD")->value("rate").toString(), QString("1.0825"));
    QVERIFY(!w.a.saved.isEmpty());
}

void sameAttributeLaterClockWins(World& w) {
    CHECKED(w.bothJoin());
    QVERIFY(!w.a.store->insert("Transaction", "T", transaction("-5", "Start")));
    CHECKED(w.settle());
    // B edits later by the clock, but its change is merged first on A: A's older edit still loses.
    w.at(100);
    QVERIFY(!w.a.store->update("Transaction", "T", {{"payee", "Older"}}));
    w.at(200);
    QVERIFY(!w.b.store->update("Transaction", "T", {{"payee", "Newer"}, {"amount", "-6"}}));
    w.courier.deliver();
    QCOMPARE(describe(w.b.merge()), QString("no error"));
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    CHECKED(w.settle());
    QCOMPARE(w.a.store->object("Transaction", "T")->value("payee").toString(), QString("Newer"));
    QCOMPARE(w.a.store->object("Transaction", "T")->value("amount").toString(), QString("-6"));
}

void editAgainstDelete(World& w) {
    CHECKED(w.bothJoin());
    QVERIFY(!w.a.store->insert("Transaction", "T", transaction("-5", "Start")));
    QVERIFY(!w.a.store->insert("Split", "S1", {{"amount", "-5"}, {"transaction", "T"}}));
    CHECKED(w.settle());
    // A's edit is later than B's delete and is held back until B's delete has gone round.
    w.at(300);
    QVERIFY(!w.b.store->remove("Transaction", "T"));
    w.at(400);
    QVERIFY(!w.a.store->update("Transaction", "T", {{"payee", "Late"}}));
    QVERIFY(!w.a.store->update("Split", "S1", {{"amount", "-5"}}));
    QVERIFY(!w.a.processPending());
    QVERIFY(!w.b.processPending());
    SyncCourier::Policy holdA;
    holdA.hold = [&](const QString& path) { return path.contains(w.a.engine->capture()->device()); };
    w.courier.deliver(holdA);
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    QVERIFY(!w.a.store->object("Transaction", "T"));
    QVERIFY(!w.a.store->object("Split", "S1"));
    w.courier.deliver();
    QCOMPARE(describe(w.b.merge()), QString("no error"));
    QVERIFY(!w.b.store->object("Transaction", "T"));
    QVERIFY(!w.b.store->object("Split", "S1"));
    CHECKED(w.settle());
}

void outOfOrderAndTruncated(World& w) {
    CHECKED(w.bothJoin());
    const QString bDevice = w.b.engine->capture()->device();
    w.at(500);
    QVERIFY(!w.b.store->insert("Transaction", "T", transaction("-30", "Shop")));
    QVERIFY(!w.b.processPending());
    const int64_t first = SyncFolder(w.b.shared(), container, "MainStore").changeSequences(bDevice).last();
    w.at(501);
    QVERIFY(!w.b.store->save({insertEdit("Split", "S1", {{"amount", "-10"}, {"transaction", "T"}}),
                              insertEdit("Split", "S2", {{"amount", "-20"}, {"transaction", "T"}})}));
    QVERIFY(!w.b.processPending());
    const QString firstName = SyncNames::changeFileName(first);

    // The second file arrives first: nothing of it applies, and its splits are not taken for orphans.
    SyncCourier::Policy holdFirst;
    holdFirst.hold = [&](const QString& path) { return path.endsWith(firstName); };
    holdFirst.junk = true;
    w.courier.deliver(holdFirst);
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    QVERIFY(!w.a.store->object("Split", "S1"));
    QVERIFY(!w.a.store->object("Transaction", "T"));
    QCOMPARE(w.a.repairCalls.load(), 0);

    // Then the first arrives cut short: the merge asks to be run again and applies nothing.
    SyncCourier::Policy truncateFirst;
    truncateFirst.truncate = [&](const QString& path) { return path.endsWith(firstName); };
    w.courier.deliver(truncateFirst);
    const auto error = w.a.merge();
    QVERIFY(error);
    QCOMPARE(error->code, SyncErrorCode::MergeAgain);
    QVERIFY(!w.a.store->object("Transaction", "T"));
    QVERIFY(!w.a.store->object("Split", "S1"));

    CHECKED(w.settle());
    QCOMPARE(w.a.store->count("Split"), 2);
    QCOMPARE(w.a.repairCalls.load(), 0);
}

void repairsAfterMerge(World& w) {
    // Both computers used their default "Food".
    w.at(1);
    CHECKED(w.bothJoin([&] {
        const QString bFood = w.categoryNamed(w.b, "Food");
        QVERIFY(!w.b.store->insert("Transaction", "TB", transaction("-3", "Lunch", bFood)));
        const QString aFood = w.categoryNamed(w.a, "Food");
        QVERIFY(!w.a.store->insert("Transaction", "TA", transaction("-4", "Dinner", aFood)));
    }));
    CHECKED(w.settle());
    QStringList names;
    for (const auto& [id, values] : w.a.store->objects("Category"))
        names.append(values.value("name").toString());
    names.sort();
    QCOMPARE(names, QStringList({"Food", "Food 2", "Rent"}));

    // Two limits made for one category at the same time: the smaller identifier stays.
    const QString rent = w.categoryNamed(w.a, "Rent");
    w.at(600);
    QVERIFY(!w.a.store->insert("CategoryLimit", "L-2", {{"amount", "100"}, {"category", rent}}));
    QVERIFY(!w.b.store->insert("CategoryLimit", "L-1", {{"amount", "150"}, {"category", rent}}));
    // Concurrent split and amount edits of one transaction.
    QVERIFY(!w.a.store->save({insertEdit("Transaction", "T", transaction("-30", "Split")),
                              insertEdit("Split", "S1", {{"amount", "-10"}, {"transaction", "T"}}),
                              insertEdit("Split", "S2", {{"amount", "-20"}, {"transaction", "T"}})}));
    CHECKED(w.settle());
    w.at(700);
    QVERIFY(!w.a.store->save({updateEdit("Split", "S1", {{"amount", "-15"}}),
                              updateEdit("Transaction", "T", {{"amount", "-35"}})}));
    w.at(701);
    QVERIFY(!w.b.store->save({insertEdit("Split", "S3", {{"amount", "-20"}, {"transaction", "T"}}),
                              updateEdit("Transaction", "T", {{"amount", "-50"}})}));
    CHECKED(w.settle());
    QCOMPARE(w.a.store->count("CategoryLimit"), 1);
    QVERIFY(w.a.store->object("CategoryLimit", "L-1"));
    QCOMPARE(w.a.store->object("Transaction", "T")->value("amount").toString(), QString("-55"));
    QVERIFY(w.a.repairCalls + w.b.repairCalls > 0);
}

void joinDetachAndReattach(World& w) {
    CHECKED(w.bothJoin());
    // B's unused defaults went before it joined; A's arrived.
    QCOMPARE(w.b.store->count("Category"), 2);
    QVERIFY(!w.b.detach());
    QVERIFY(!w.b.engine->isAttached());
    w.at(800);
    QVERIFY(!w.b.store->insert("Transaction", "OFF", transaction("-1", "While off")));
    QVERIFY(!w.a.store->insert("Transaction", "ON", transaction("-2", "While on")));
    w.courier.deliver();
    QCOMPARE(w.b.merge()->code, SyncErrorCode::NotAttached);
    QVERIFY(!w.b.store->object("Transaction", "ON"));
    QCOMPARE(describe(w.b.attach()), QString("no error"));
    CHECKED(w.settle());
    QVERIFY(w.a.store->object("Transaction", "OFF"));
    QVERIFY(w.b.store->object("Transaction", "ON"));
}

void editsWhileDetachedTravelAtReattach(World& w) {
    CHECKED(w.bothJoin());
    w.at(10);
    QVERIFY(!w.a.store->insert("Transaction", "T1", transaction("-5", "Start")));
    QVERIFY(!w.a.store->save({insertEdit("Transaction", "T2", transaction("-7", "Gone")),
                              insertEdit("Split", "S2", {{"amount", "-7"}, {"transaction", "T2"}})}));
    CHECKED(w.settle());
    w.at(20);
    QVERIFY(!w.b.detach());
    // A, still on, edits T1 before B does, and adds the currency B adds too.
    w.at(30);
    QVERIFY(!w.a.store->update("Transaction", "T1", {{"payee", "A on"}, {"amount", "-6"}}));
    QVERIFY(!w.a.store->insert("Currency", "CHF", {{"code", "CHF"}, {"rate", "0.9"}}));
    QVERIFY(!w.a.processPending());
    // B, off, edits the same payee later, deletes T2 (its split goes with it) and adds records.
    w.at(40);
    QVERIFY(!w.b.store->update("Transaction", "T1", {{"payee", "B off"}}));
    QVERIFY(!w.b.store->remove("Transaction", "T2"));
    QVERIFY(!w.b.store->insert("Transaction", "T3", transaction("-3", "Added off")));
    QVERIFY(!w.b.store->insert("Currency", "CHF", {{"code", "CHF"}, {"rate", "0.95"}}));
    w.courier.deliver();
    w.at(60);
    QCOMPARE(describe(w.b.attach()), QString("no error"));
    CHECKED(w.settle());
    for (Computer* computer : {&w.a, &w.b}) {
        const auto t1 = computer->store->object("Transaction", "T1");
        QVERIFY(t1);
        QCOMPARE(t1->value("payee").toString(), QString("B off")); // the later edit
        QCOMPARE(t1->value("amount").toString(), QString("-6"));   // B left it as it was
        QVERIFY(!computer->store->object("Transaction", "T2"));
        QVERIFY(!computer->store->object("Split", "S2"));
        QVERIFY(computer->store->object("Transaction", "T3"));
        QCOMPARE(computer->store->object("Currency", "CHF")->value("rate").toString(), QString("0.95"));
    }
    // Sync is on again as before: a later edit on A reaches B, and switching off and on again with
    // nothing changed leaves every value as it is.
    w.at(70);
    QVERIFY(!w.a.store->update("Transaction", "T1", {{"payee", "A later"}}));
    QVERIFY(!w.b.detach());
    QCOMPARE(describe(w.b.attach()), QString("no error"));
    CHECKED(w.settle());
    QCOMPARE(w.b.store->object("Transaction", "T1")->value("payee").toString(), QString("A later"));
}

// A currency deleted on A and added again (the currency-list download), while B, not knowing, edits the
// one that was deleted, later by the clock: the delete ended what B edited, so the new one stays as added.
void deletedIdentityAddedAgain(World& w, bool oneFile) {
    CHECKED(w.bothJoin());
    CHECKED(w.settle());
    w.at(100);
    QVERIFY(!w.a.store->remove("Currency", "EUR"));
    if (!oneFile)
        QVERIFY(!w.a.processPending());
    w.at(110);
    QVERIFY(!w.a.store->insert("Currency", "EUR", {{"code", "EUR"}, {"rate", "1"}}));
    QVERIFY(!w.a.processPending());
    w.at(120);
    QVERIFY(!w.b.store->update("Currency", "EUR", {{"rate", "0.98"}}));
    QVERIFY(!w.b.processPending());
    CHECKED(w.settle());
    QCOMPARE(w.a.store->object("Currency", "EUR")->value("rate").toString(), QString("1"));
    // Edits of the new life travel as usual.
    w.at(130);
    QVERIFY(!w.b.store->update("Currency", "EUR", {{"rate", "0.97"}}));
    CHECKED(w.settle());
    QCOMPARE(w.a.store->object("Currency", "EUR")->value("rate").toString(), QString("0.97"));
}

void removalForcesOthersOff(World& w) {
    CHECKED(w.bothJoin());
    QVERIFY(!w.a.run([&](auto done) { w.a.engine->removeStore("MainStore", done); }));
    QVERIFY(!QFileInfo::exists(SyncFolder(w.a.shared(), container, "MainStore").storePath()));
    w.courier.deliver();
    const auto error = w.b.merge();
    QVERIFY(error);
    QCOMPARE(error->code, SyncErrorCode::ForcedDetach);
    QCOMPARE(w.b.forced.size(), 1);
    QVERIFY(!w.b.engine->isAttached());
    // Its local data stays.
    QVERIFY(w.b.store->count("Currency") == 2);
    QStringList stores;
    std::optional<Error> listError;
    w.a.run([&](auto done) {
        w.a.engine->listStoreIdentifiers([&, done](QStringList found, std::optional<Error> e) {
            stores = found;
            listError = e;
            done(std::nullopt);
        });
    });
    QVERIFY(!listError);
    QVERIFY(stores.isEmpty());
    // Sync turned on again on both: a new cloud copy.
    QVERIFY(!w.a.detach());
    QCOMPARE(describe(w.a.attach()), QString("no error"));
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    w.courier.deliver();
    QCOMPARE(describe(w.b.attach()), QString("no error"));
    CHECKED(w.settle());
}

void cancelRollsBack(World& w) {
    CHECKED(w.bothJoin());
    // A's change needs a repair on B; the user cancels while B's merge is repairing.
    QVERIFY(!w.a.store->save({insertEdit("Transaction", "T", transaction("-9", "Cancelled")),
                              insertEdit("Split", "S", {{"amount", "-5"}, {"transaction", "T"}})}));
    QVERIFY(!w.a.processPending());
    w.courier.deliver();
    bool cancelDone = false;
    std::optional<Error> cancelError;
    auto once = std::make_shared<std::atomic<bool>>(true);
    w.b.duringRepair = [&, once] {
        if (!once->exchange(false))
            return;
        w.b.engine->cancelMerge([&](std::optional<Error> e) {
            cancelError = e;
            cancelDone = true;
        });
    };
    const auto mergeError = w.b.merge();
    QVERIFY(mergeError);
    QCOMPARE(mergeError->code, SyncErrorCode::NothingToDo);
    QVERIFY(isSyncErrorNotWorthReporting(*mergeError));
    QTRY_VERIFY(cancelDone);
    QVERIFY(!cancelError);
    QVERIFY(!w.b.store->object("Transaction", "T"));
    QVERIFY(!w.b.engine->isMerging());
    CHECKED(w.settle());
    QCOMPARE(w.b.store->object("Transaction", "T")->value("amount").toString(), QString("-5"));
}

void killedAfterSave(World& w) {
    CHECKED(w.bothJoin());
    // Another process opens A's store and engine, saves, and dies before anything is exported.
    w.a.stop();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--save-and-die", w.a.home(), w.a.shared()});
    child.start();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    w.a.start();
    QVERIFY(w.a.store->object("Transaction", "KILLED"));
    CHECKED(w.settle());
    QVERIFY(w.b.store->object("Transaction", "KILLED"));
}

void seededIdentities(World& w) {
    CHECKED(w.bothJoin());
    CHECKED(w.settle());
    QCOMPARE(w.a.store->count("Global"), 1);
    QCOMPARE(w.b.store->object("Global", "Global")->value("databaseID").toString(), QString("DB-A"));
    QCOMPARE(w.b.store->count("Currency"), 2);
    QCOMPARE(w.b.store->object("Currency", "USD")->value("rate").toString(), QString("1.1"));
}

// ---- compaction ----

int changeFiles(const Computer& computer) {
    return World::countFiles(computer.shared(), "changes", ".chg");
}
int baselineFiles(const Computer& computer) {
    return World::countFiles(computer.shared(), "baselines", ".base");
}

// A new computer joins what the folder holds now (its unused default categories go first).
void thirdJoins(World& w) {
    Computer& c = w.third();
    w.deliver();
    QVERIFY(c.seed("DB-C"));
    QVERIFY(c.deleteUnusedDefaultCategories());
    QCOMPARE(describe(c.attach()), QString("no error"));
    QCOMPARE(describe(c.merge()), QString("no error"));
}

// Many saves on both sides, a few deletes among them: the folder keeps little more than the data, and
// a computer that joins afterwards, without the files folded away, gets everything, the deletes too.
void compactionFoldsTheFolder(World& w) {
    CHECKED(w.bothJoin());
    const QString food = w.categoryNamed(w.a, "Food");
    const int saves = 16;
    for (int i = 0; i < saves; ++i) {
        w.at(10 + i);
        Computer& editor = i % 2 ? w.b : w.a;
        QVERIFY(!editor.store->insert("Transaction", QString("T%1").arg(i),
                                      transaction(QString("-%1").arg(i + 1), "Shop", food)));
        if (i % 4 == 3)
            QVERIFY(!editor.store->remove("Transaction", QString("T%1").arg(i - 2)));
        CHECKED(w.settle());
    }
    QVERIFY2(changeFiles(w.a) < saves / 2, qPrintable(QString::number(changeFiles(w.a))));
    QCOMPARE(baselineFiles(w.a), 1); // the attach baselines are folded in too
    CHECKED(thirdJoins(w));
    CHECKED(w.settle());
    QVERIFY(!w.c->store->object("Transaction", "T1"));
    QCOMPARE(w.c->store->count("Transaction"), saves - saves / 4);
}

// B stops merging for a while; meanwhile A deletes a record that B, still away, edits later by the
// clock, and adds one. Within the time a device counts as active, A's compaction keeps every file B
// lacks; past it, B no longer holds compaction back, and when it comes back it joins from the baseline:
// the record deleted and forgotten meanwhile goes there too, and B's own edits made away still travel.
void awayAcrossCompaction(World& w, bool retired) {
    CHECKED(w.bothJoin());
    w.at(10);
    QVERIFY(!w.a.store->insert("Transaction", "KEEP", transaction("-1", "Kept")));
    QVERIFY(!w.a.store->insert("Transaction", "GONE", transaction("-2", "Gone")));
    CHECKED(w.settle());
    const qint64 away = retired ? 91ll * 24 * 3600 : 30ll * 24 * 3600;
    w.at(100);
    QVERIFY(!w.a.store->remove("Transaction", "GONE"));
    QCOMPARE(describe(w.a.merge()), QString("no error"));
    w.at(200);
    QVERIFY(!w.b.store->update("Transaction", "GONE", {{"payee", "Edited away"}}));
    QVERIFY(!w.b.store->update("Transaction", "KEEP", {{"payee", "Edited away"}}));
    for (int i = 0; i < 3; ++i) {
        w.at(away + i);
        QVERIFY(!w.a.store->insert("Transaction", QString("NEW%1").arg(i), transaction("-3", "While away")));
        QCOMPARE(describe(w.a.merge()), QString("no error"));
    }
    const SyncFolder folder(w.a.shared(), container, "MainStore");
    // A's files since B left: the delete's among them.
    const QList<int64_t> kept = folder.changeSequences(deviceA);
    if (retired)
        QVERIFY2(kept.size() <= 1, qPrintable(QString::number(kept.size())));
    else
        QVERIFY2(kept.size() >= 4, qPrintable(QString::number(kept.size())));
    w.deliver();
    QCOMPARE(describe(w.b.merge()), QString("no error"));
    // A newcomer joins before A compacts again: B's edit of the forgotten record reaches it, and
    // changes nothing.
    CHECKED(thirdJoins(w));
    CHECKED(w.settle());
    for (Computer* computer : w.computers()) {
        QVERIFY(!computer->store->object("Transaction", "GONE"));
        QCOMPARE(computer->store->object("Transaction", "KEEP")->value("payee").toString(),
                 QString("Edited away"));
        QVERIFY(computer->store->object("Transaction", "NEW2"));
    }
}

// The file-sync service leaves conflict copies of a compaction's baseline (damaged here) and of B's
// device record (claiming B holds everything) while B is away: compaction still keeps what B lacks, and
// a computer joining later reads neither copy.
void conflictCopiesOfCompaction(World& w) {
    CHECKED(w.bothJoin());
    w.at(10);
    QVERIFY(!w.a.store->insert("Transaction", "T1", transaction("-1", "One")));
    CHECKED(w.settle());
    const SyncFolder folder(w.a.shared(), container, "MainStore");
    QList<SyncNames::BaselineName> baselines = folder.baselines();
    QCOMPARE(baselines.size(), 1);
    const QString baseline = folder.baselinePath(baselines.first().device, baselines.first().sequence);
    QFile original(baseline);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    bytes[bytes.size() - 3] = 'X';
    QFile copy(baseline.chopped(5) + " (conflicted copy).base");
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();
    QFile record(QFileInfo(folder.devicePath(deviceB)).absolutePath() + "/" + deviceB +
                 " (conflicted copy).json");
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write(QJsonDocument(QJsonObject{{"deviceId", deviceB},
                                           {"updated", Clock::now().toString(Qt::ISODateWithMs)},
                                           {"applied", QJsonObject{{deviceA, 999}, {deviceB, 999}}}})
                     .toJson());
    record.close();
    for (int i = 0; i < 3; ++i) {
        w.at(20 + i);
        QVERIFY(!w.a.store->insert("Transaction", QString("A%1").arg(i), transaction("-2", "B away")));
        QCOMPARE(describe(w.a.merge()), QString("no error"));
    }
    QVERIFY(folder.changeSequences(deviceA).size() >= 3);
    SyncCourier::Policy junk;
    junk.junk = true;
    w.courier.deliver(junk);
    QCOMPARE(describe(w.b.merge()), QString("no error"));
    CHECKED(thirdJoins(w));
    CHECKED(w.settle());
    QCOMPARE(w.c->store->count("Transaction"), 4);
}

// A's compaction dies at a step (its slot taken; its baseline in place; some files removed): the
// others go on reading A's log, a later compaction finishes the work, and a computer joins from it.
void compactionKilledMidway(World& w, const QString& step) {
    CHECKED(w.bothJoin());
    for (int i = 0; i < 3; ++i) {
        w.at(10 + i);
        QVERIFY(!w.a.store->insert("Transaction", QString("T%1").arg(i), transaction("-1", "Before")));
        CHECKED(w.settle());
    }
    QVERIFY(!w.a.store->insert("Transaction", "LAST", transaction("-4", "Before the crash")));
    QVERIFY(!w.a.processPending());
    w.deliver();
    QCOMPARE(describe(w.b.merge()), QString("no error")); // B holds A's files, so A's next merge compacts
    w.deliver();
    w.a.stop();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--compact-and-die", w.a.home(), w.a.shared(), step});
    child.start();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    w.a.start();
    w.at(30);
    QVERIFY(!w.a.store->insert("Transaction", "AFTER", transaction("-5", "After the crash")));
    CHECKED(w.settle());
    QVERIFY(w.b.store->object("Transaction", "AFTER"));
    CHECKED(thirdJoins(w));
    CHECKED(w.settle());
    QVERIFY(w.c->store->object("Transaction", "LAST"));
    QCOMPARE(baselineFiles(w.a), 1);
}

// Three computers. C adds a currency (CHF); B, having it from C, deletes it; A, knowing nothing of
// either, adds CHF too, later by the clock than B's delete; C, not knowing of the delete, edits its CHF
// later still. A's insert reaches C before B's delete does. A's CHF is a life the delete did not end,
// and C's edit was of the life it ended: A's values stand everywhere. Answers the name of B's file
// with the delete, held back until then from every computer but B.
QString threeComputersUpToTheLateEdit(World& w) {
    w.bothJoin();
    thirdJoins(w);
    w.settle();
    if (QTest::currentTestFailed())
        return {};
    Computer& c = *w.c;
    const auto holdB = [](const QString& path) { return path.contains(deviceB); };
    SyncCourier::Policy withoutB;
    withoutB.hold = holdB;
    w.at(100);
    [&] {
        QVERIFY(!c.store->insert("Currency", "CHF", {{"code", "CHF"}, {"rate", "0.9"}}));
        QVERIFY(!c.processPending());
        w.courierC->deliver(); // to B only
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        w.at(105);
        QVERIFY(!w.b.store->remove("Currency", "CHF"));
        QVERIFY(!w.b.processPending());
        w.at(110);
        QVERIFY(!w.a.store->insert("Currency", "CHF", {{"code", "CHF"}, {"rate", "0.95"}}));
        QVERIFY(!w.a.processPending());
        w.at(120);
        QVERIFY(!c.store->update("Currency", "CHF", {{"rate", "0.8"}}));
        QVERIFY(!c.processPending());
        // A's file reaches C; B's delete is held back on the way.
        w.courier.deliver(withoutB);
        w.courierC->deliver(withoutB);
        QCOMPARE(describe(c.merge()), QString("no error"));
    }();
    const QList<int64_t> own = SyncFolder(w.b.shared(), container, "MainStore").changeSequences(deviceB);
    return own.isEmpty() ? QString() : SyncNames::changeFileName(own.last());
}

void threeComputersInsertDeleteAndLateEdit(World& w) {
    CHECKED(threeComputersUpToTheLateEdit(w));
    // On A, C's files (its CHF and its edit) come before B's delete.
    CHECKED(w.settle());
    for (Computer* computer : w.computers())
        QCOMPARE(computer->store->object("Currency", "CHF")->value("rate").toString(), QString("0.95"));
}

// The same, but before B's delete reaches A, A holds C's files, every computer holds them, and A
// folds them into a compaction: a fourth computer (with a CHF of its own, as every new store has)
// joins from that baseline. What A kept of each life of CHF travels in it, so that B's delete, coming
// last, gives A's value back on the newcomer too.
void threeComputersAndANewcomerFromTheBaseline(World& w) {
    const QString deleteFile = threeComputersUpToTheLateEdit(w);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!deleteFile.isEmpty());
    SyncCourier::Policy withoutTheDelete;
    withoutTheDelete.hold = [&](const QString& path) {
        return path.contains(deviceB) && path.endsWith(deleteFile);
    };
    const SyncFolder folder(w.a.shared(), container, "MainStore");
    for (int round = 0; round < 3; ++round)
        for (Computer* computer : w.computers()) {
            w.deliver(withoutTheDelete);
            QCOMPARE(describe(computer->merge()), QString("no error"));
        }
    QVERIFY(folder.changeSequences(deviceC).isEmpty()); // folded into A's baseline
    QCOMPARE(w.a.store->object("Currency", "CHF")->value("rate").toString(), QString("0.8"));
    Computer& d = w.fourth();
    w.deliver(withoutTheDelete);
    QVERIFY(d.seed("DB-D"));
    QVERIFY(!d.store->insert("Currency", "CHF", {{"code", "CHF"}, {"rate", "1"}}));
    QVERIFY(d.deleteUnusedDefaultCategories());
    QCOMPARE(describe(d.attach()), QString("no error"));
    QCOMPARE(describe(d.merge()), QString("no error"));
    QCOMPARE(d.store->object("Currency", "CHF")->value("rate").toString(), QString("0.8"));
    CHECKED(w.settle());
    for (Computer* computer : w.computers())
        QCOMPARE(computer->store->object("Currency", "CHF")->value("rate").toString(), QString("0.95"));
}

const QMap<QString, std::function<void(World&)>>& scenarios() {
    static const QMap<QString, std::function<void(World&)>> all{
        {"1 disjoint edits converge", disjointEdits},
        {"2 same attribute: later clock wins on both", sameAttributeLaterClockWins},
        {"3 edit against delete: deleted on both", editAgainstDelete},
        {"4 out of order and truncated delivery", outOfOrderAndTruncated},
        {"5 repairs after a merge are the same on both", repairsAfterMerge},
        {"6a join, detach and re-attach", joinDetachAndReattach},
        {"6e edits made while detached travel at re-attach", editsWhileDetachedTravelAtReattach},
        {"6b removal of the cloud copy forces the other off", removalForcesOthersOff},
        {"6c cancel rolls the merge back", cancelRollsBack},
        {"6d killed after a save, exported at the next run", killedAfterSave},
        {"7 seeded identities meet", seededIdentities},
        {"8a a deleted identity added again, in two files",
         [](World& w) { deletedIdentityAddedAgain(w, false); }},
        {"8b a deleted identity added again, in one file",
         [](World& w) { deletedIdentityAddedAgain(w, true); }},
        {"8c three computers: an insert, a delete and an edit of the life it ended",
         threeComputersInsertDeleteAndLateEdit},
        {"8d three computers, and a newcomer joining from a baseline before the delete",
         threeComputersAndANewcomerFromTheBaseline},
        {"9a compaction folds the folder; a newcomer joins from it", compactionFoldsTheFolder},
        {"9b a device away across a compaction, still active",
         [](World& w) { awayAcrossCompaction(w, false); }},
        {"9c a device away longer than the folder keeps files",
         [](World& w) { awayAcrossCompaction(w, true); }},
        {"9d conflict copies of a baseline and a device record", conflictCopiesOfCompaction},
        {"9e compaction killed with its slot taken", [](World& w) { compactionKilledMidway(w, "claimed"); }},
        {"9f compaction killed with its baseline written",
         [](World& w) { compactionKilledMidway(w, "written"); }},
        {"9g compaction killed while removing files",
         [](World& w) { compactionKilledMidway(w, "removing"); }},
    };
    return all;
}

// The child of killedAfterSave: one save through the captured store, then SIGKILL.
int saveAndDie(const QString& home, const QString& shared) {
    Computer computer(home, shared);
    computer.start();
    if (!computer.engine->isAttached())
        return 2;
    if (computer.store->insert("Transaction", "KILLED", transaction("-7", "Before the crash")))
        return 3;
    ::raise(SIGKILL);
    return 4;
}

// The child of compactionKilledMidway: A merges, and dies at the given step of its compaction.
int compactAndDie(const QString& home, const QString& shared, const QString& step) {
    Computer computer(home, shared);
    computer.engineStep = [step](const QString& reached) {
        if (reached == step)
            ::raise(SIGKILL);
    };
    computer.start();
    if (!computer.engine->isAttached())
        return 2;
    computer.merge();
    return 5;
}

} // namespace

class tst_SyncScenarios : public QObject {
    Q_OBJECT
private slots:
    void scenario_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : scenarios().keys())
            QTest::newRow(name.toUtf8().constData()) << name;
    }
    void scenario() {
        QFETCH(QString, name);
        World world;
        QVERIFY(world.dir.isValid());
        scenarios().value(name)(world);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--save-and-die")
        return saveAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && QByteArray(argv[1]) == "--compact-and-die")
        return compactAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]));
    tst_SyncScenarios test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SyncScenarios.moc"
