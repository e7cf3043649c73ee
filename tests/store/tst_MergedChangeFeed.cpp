// Another computer's changes, merged by the sync driver, reach the views through the change feed and
// "RefreshAllViews" as exactly the records they changed.

#include "model/CategoryDL.h"
#include "platform/data/ChangeFeed.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "store/CoreDataController.h"
#include "support/ControllerSyncComputer.h"
#include "support/SyncComputer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using Computer = test::ControllerSyncComputer;
using test::describe;

// Two computers work on one shared folder directly, with no courier between them. A renames one
// category and inserts another, B merges, and observers attached just before that merge record
// what the change feed and the notification centre announce. The expected ChangeSet is then built
// from B's own records and compared with both.
class tst_MergedChangeFeed : public QObject {
    Q_OBJECT
private slots:
    // These settings belong to the whole process, so they are put back here, where a failed check
    // cannot skip them.
    void cleanup() {
        CoreDataController::setHooks({});
        CoreDataController::setApplicationSupportFolderPathForTesting(QString());
        UserDefaults::useFileForTesting(QString());
        ObjectContext::setMainContext(nullptr);
    }

    void aSyncMergeDeliversTheMergedRecords() {
        CoreDataController::setHooks({[](const CoreDataController::Alert&) {}, [](int) {}, [] {}});
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        QDir().mkpath(shared);
        Computer a{dir.filePath("A"), shared};
        Computer b{dir.filePath("B"), shared};
        QVERIFY(a.open());
        CategoryDL* rent = CategoryDL::insertInContext(a.context());
        rent->setName(QStringLiteral("Flat on Elm Street"));
        QVERIFY(a.context().save());
        QCOMPARE(describe(a.turnOn()), QString("no error"));
        QVERIFY(b.open());
        QCOMPARE(describe(b.turnOn()), QString("no error"));

        a.activate();
        // B already holds this category from its first sync, so the rename must arrive as an
        // update and the new category below as an insert.
        rent->setName(QStringLiteral("Flat on Oak Street"));
        CategoryDL* travel = CategoryDL::insertInContext(a.context());
        travel->setName(QStringLiteral("Sailing lessons"));
        QVERIFY(a.context().save());
        QCOMPARE(describe(a.merge()), QString("no error"));

        b.activate();
        // Observing starts only now, so nothing from the setup or from B's first sync is counted.
        QList<ChangeSet> delivered;
        int refreshes = 0;
        bool onMainThread = true;
        const auto changes =
            connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [&](const ChangeSet& set) {
                delivered.append(set);
                onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        const auto refresh =
            connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, [&] { ++refreshes; });
        QList<QVariant> carried;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kRefreshAllViewsNotification,
            [&](const NotificationCenter::Notification& notification) {
                carried.append(notification.userInfo.value(QStringLiteral("ChangeSet")));
            });
        QCOMPARE(describe(b.merge()), QString("no error"));
        // The observers refer to local variables, so they are detached before any check can leave
        // the function.
        NotificationCenter::defaultCenter().removeObserver(token);
        disconnect(changes);
        disconnect(refresh);

        // A's objects belong to another context. The cloud ID is what both computers share, so it
        // leads to B's records, whose object IDs the feed uses.
        ManagedObject* rentThere = b.context().objectWithCloudID(CategoryDL::entityName(), rent->cloudID());
        ManagedObject* travelThere =
            b.context().objectWithCloudID(CategoryDL::entityName(), travel->cloudID());
        QVERIFY(rentThere && travelThere);
        QCOMPARE(rentThere->valueForKey("name").toString(), QString("Flat on Oak Street"));
        ChangeSet want;
        want.inserted = {travelThere->objectID()};
        // An update lists the changed keys, and only the name was edited.
        want.updated = {{rentThere->objectID(), {"name"}}};
        // Both records arrive in one set, not in one set each.
        QCOMPARE(delivered.size(), 1);
        QVERIFY2(delivered.first() == want, "the feed names the merged records and keys, nothing else");
        QVERIFY(onMainThread);
        // The views' refresh carries the same changes, and is no reset.
        QCOMPARE(carried.size(), 1);
        QVERIFY(carried.first().canConvert<ChangeSet>());
        QVERIFY(carried.first().value<ChangeSet>() == want);
        // A full refresh would make the views reload everything, although the exact changes are
        // known.
        QCOMPARE(refreshes, 0);

        // Closing happens per computer, with that computer active, as long as the folder still
        // exists.
        for (Computer* computer : {&a, &b}) {
            computer->activate();
            computer->controller.reset();
        }
    }
};

QTEST_GUILESS_MAIN(tst_MergedChangeFeed)
#include "tst_MergedChangeFeed.moc"
