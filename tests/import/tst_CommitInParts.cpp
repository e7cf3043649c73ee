#include "import/CommitInParts.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "support/FixtureStore.h"
#include "support/NoMoreFiles.h"
#include "support/StoreLocks.h"

#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

Q_DECLARE_METATYPE(CommitInParts::Lock)

// Work that writes its records as it goes (an import) holds the write lock for long parts: another
// context's save still gets in while the work goes on, and what the work made is saved whole, once.
class TestCommitInParts : public QObject {
    Q_OBJECT
private slots:
    void aSaveGetsInWhileWorkWritesAsItGoes() {
        test::FixtureStore fixture(test::FixtureStore::LeaveMainAlone);
        std::atomic<bool> stop{false};
        std::atomic<qint64> made{0};
        std::atomic<int> partsBeforeStop{0};
        std::atomic<bool> finished{false};
        qint64 savedByWork = 0;
        std::thread work([&] {
            const std::unique_ptr<ObjectContext> context = fixture.freshContext();
            context->undoManager().disableUndoRegistration();
            CommitInParts parts(*context, CommitInParts::Lock::ForTheWrites);
            while (!stop) {
                CategoryDL::insertInContext(*context)->setName(QStringLiteral("Made %1").arg(made.load()));
                ++made;
                if (!parts.unitDone())
                    return;
            }
            partsBeforeStop = parts.partsCommitted();
            finished = parts.finish();
            savedByWork = parts.saved().inserted.size();
        });
        // The work holds the lock between its writes most of the time: this save waits for a part to end,
        // not for the work.
        QTRY_VERIFY(made > 2 * CommitInParts::kUnitsPerWrite);
        const std::unique_ptr<ObjectContext> window = fixture.freshContext();
        Account::insertInContext(*window)->setName(QStringLiteral("Saved meanwhile"));
        QVERIFY(window->save());
        const test::StoreLocks looker(fixture.path);
        const qint64 madeWhenSaved = made;
        QTRY_VERIFY(made > madeWhenSaved + 2 * CommitInParts::kUnitsPerWrite); // the work went on after it
        stop = true;
        work.join();
        QVERIFY(finished);
        QVERIFY(partsBeforeStop >= 1);
        QCOMPARE(savedByWork, made.load());
        const std::unique_ptr<ObjectContext> later = fixture.freshContext();
        QCOMPARE(CategoryDL::countInContext(*later), made.load());
        QCOMPARE(Account::countInContext(*later), qint64(1));
        // The work's connection is gone, the window's is not: the log is still the store's, and the
        // window's connection keeps its lock (the work flushed the log through a descriptor of its own).
        QVERIFY(QFileInfo::exists(fixture.path + QStringLiteral("-wal")));
        QVERIFY(looker.readLockHeld());
    }

    // Work stopped with a part open leaves that part unsaved, and the lock free for others.
    void aStopWithAnOpenPartTakesItBack() {
        test::FixtureStore fixture(test::FixtureStore::LeaveMainAlone);
        const std::unique_ptr<ObjectContext> context = fixture.freshContext();
        context->undoManager().disableUndoRegistration();
        {
            CommitInParts parts(*context, CommitInParts::Lock::ForTheWrites);
            for (int i = 0; i < CommitInParts::kUnitsPerWrite; ++i) {
                CategoryDL::insertInContext(*context)->setName(QStringLiteral("Unsaved %1").arg(i));
                QVERIFY(parts.unitDone());
            }
            QCOMPARE(parts.partsCommitted(), 0);
            context->rollback();
        }
        const std::unique_ptr<ObjectContext> window = fixture.freshContext();
        Account::insertInContext(*window)->setName(QStringLiteral("After"));
        QVERIFY(window->save());
        QCOMPARE(CategoryDL::countInContext(*fixture.freshContext()), qint64(0));
    }

    // Work that saves its parts alone does not wait while another connection holds the write lock: its
    // part grows meanwhile and is committed once the lock is free.
    void aPartThatFindsTheLockTakenGoesOnWithoutWaiting() {
        test::FixtureStore fixture(test::FixtureStore::LeaveMainAlone);
        const std::unique_ptr<ObjectContext> window = fixture.freshContext();
        const std::unique_ptr<ObjectContext> context = fixture.freshContext();
        context->undoManager().disableUndoRegistration();
        CommitInParts parts(*context);
        // As an import does: the rows of its records are reserved before the merge, which then needs no
        // lock until it commits.
        context->reserveRowsForInserts(Transaction::entityName(), 2 * CommitInParts::kFirstPart);
        Account* account = Account::insertInContext(*context);
        account->setName(QStringLiteral("Checking"));
        QVERIFY(window->beginTransaction());
        qint64 made = 0;
        const auto unit = [&] {
            Transaction* transaction = Transaction::insertInContext(*context);
            transaction->setTitle(QStringLiteral("Made %1").arg(made++));
            transaction->setAccount(account);
            return parts.unitDone();
        };
        QElapsedTimer watch;
        watch.start();
        // A part waiting for the lock would wait for as long as the window holds it, seconds at least.
        while (made < CommitInParts::kFirstPart + CommitInParts::kFirstPart / 4)
            QVERIFY(unit());
        QVERIFY(watch.elapsed() < 1000);
        QCOMPARE(parts.partsCommitted(), 0);
        window->rollback();
        while (parts.partsCommitted() == 0 && made < 2 * CommitInParts::kFirstPart)
            QVERIFY(unit());
        QCOMPARE(parts.partsCommitted(), 1);
        QVERIFY(parts.finish());
        QCOMPARE(parts.saved().inserted.size(), made + 1);
        QCOMPARE(Transaction::countInContext(*fixture.freshContext()), made);
    }

    // The last part of work that holds the lock is on the disk before finish() says so: when the log
    // cannot be opened to be flushed after the first part, the work is not reported as saved. Work of
    // one part shows that the log is flushed after that part's commit, not before it.
    void aLogThatCannotBeFlushedIsNotReportedAsFlushed_data() {
        QTest::addColumn<CommitInParts::Lock>("lock");
        QTest::addColumn<int>("units");
        QTest::newRow("writing as it goes")
            << CommitInParts::Lock::ForTheWrites << 3 * int(CommitInParts::kUnitsPerWrite);
        QTest::newRow("holding the part")
            << CommitInParts::Lock::ForThePart << 3 * int(CommitInParts::kUnitsPerWrite);
        QTest::newRow("one part, written at the end")
            << CommitInParts::Lock::ForTheWrites << int(CommitInParts::kUnitsPerWrite / 2);
    }
    void aLogThatCannotBeFlushedIsNotReportedAsFlushed() {
        if (!test::NoMoreFiles::worksInThisBuild())
            QSKIP("the sanitizers need descriptors of their own");
        QFETCH(CommitInParts::Lock, lock);
        QFETCH(int, units);
        test::FixtureStore fixture(test::FixtureStore::LeaveMainAlone);
        const std::unique_ptr<ObjectContext> context = fixture.freshContext();
        context->undoManager().disableUndoRegistration();
        QCOMPARE(CategoryDL::countInContext(*context), qint64(0)); // the store's files are open
        CommitInParts parts(*context, lock, CommitInParts::kUnitsPerWrite);
        // From the work's first commit on, no file opens.
        std::optional<test::NoMoreFiles> noMoreFiles;
        const ObjectContext* own = context.get();
        const quint64 listener = fixture.store->addSaveListener([&](const SaveNotification& saved) {
            if (saved.context == own && !noMoreFiles)
                noMoreFiles.emplace();
        });
        bool unitsDone = true;
        for (int i = 0; i < units; ++i) {
            CategoryDL::insertInContext(*context)->setName(QStringLiteral("Made %1").arg(i));
            unitsDone = parts.unitDone() && unitsDone;
        }
        const bool finished = parts.finish();
        fixture.store->removeSaveListener(listener);
        QVERIFY(noMoreFiles && noMoreFiles->active());
        noMoreFiles.reset();
        QVERIFY(unitsDone);
        QVERIFY(parts.partsCommitted() >= 1);
        QVERIFY(!finished);
        QVERIFY(parts.error().has_value());
    }
};

QTEST_GUILESS_MAIN(TestCommitInParts)
#include "tst_CommitInParts.moc"
