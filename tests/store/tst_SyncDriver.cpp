/*
 * Runs two store controllers against one shared folder and checks what sync leaves in each store,
 * in the recorded alerts and in the status texts. A test usually opens a computer, starts an
 * operation on its controller, waits for the completion and for the controller to go quiet, and
 * then switches to the other computer. The controller's hooks are static, so the two computers
 * take turns and a computer is activated before the test goes on with it. Data travels between
 * them through files in the shared folder, so an edit needs a merge on its own side and then one
 * on the other. Later tests check error kinds and message texts without any merge.
 */
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Global.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sync/SyncError.h"
#include "store/CoreDataController.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "store/RecordRepair.h"
#include "support/ControllerSyncComputer.h"
#include "support/SeamGuard.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One computer of the suite's, whose store controller's alerts are recorded while it is active.
struct Computer : test::ControllerSyncComputer {
    // Filled by the hook that open() installs. The test object serves every test function, so
    // cleanup() has to empty this list or an alert would be counted again in the next test.
    QList<CoreDataController::Alert> alerts;

    // A set hides duplicates: two categories called Rent count once here. A test that must exclude
    // duplicates compares countInContext() as well.
    QSet<QString> categoryNames() {
        QSet<QString> names;
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            names.insert(category->name());
        return names;
    }
    // Meant for stores with a single transaction, as in the split case below; with more, the
    // result would depend on the order of allInContext(). An empty store gives nullptr.
    Transaction* transaction() {
        const QList<Transaction*> transactions = Transaction::allInContext(context());
        return transactions.isEmpty() ? nullptr : transactions.first();
    }
    // Gives the first match, or nullptr when no category has the name, so a second category of the
    // same name would go unnoticed.
    CategoryDL* category(const QString& name) {
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            if (category->name() == name)
                return category;
        return nullptr;
    }
    ScheduledItem* item() {
        const QList<ScheduledItem*> items = ScheduledItem::allInContext(context());
        return items.isEmpty() ? nullptr : items.first();
    }
    // QVERIFY around this call would report just a false expression, so the store's own reason is
    // printed before returning.
    bool save() {
        Error error;
        const bool saved = context().save(&error);
        if (!saved)
            qWarning() << error.localizedDescription;
        return saved;
    }
    // Saves the whole context, so other pending changes are written along with the category. A
    // failed save is printed and the category is returned all the same; tests that depend on the
    // save call save() afterwards and check it.
    CategoryDL* addCategory(const QString& name) {
        CategoryDL* category = CategoryDL::insertInContext(context());
        category->setName(name);
        Error error;
        if (!context().save(&error))
            qWarning() << error.localizedDescription;
        return category;
    }
};

// Calls an operation and waits for its completion; fails when it comes more than once.
struct Outcome {
    // A count and not a flag, so that a second completion can be told from a single one.
    int calls = 0;
    // Empty before the first call and also after a success, so calls has to be looked at first. A
    // later call overwrites the error of an earlier one.
    std::optional<Error> error;
};

// The callback holds its own reference to the outcome. A completion that arrives after the waiting
// function gave up still writes to a live object.
std::function<void(std::optional<Error>)> recording(const std::shared_ptr<Outcome>& outcome) {
    return [outcome](std::optional<Error> error) {
        ++outcome->calls;
        outcome->error = error;
    };
}

bool waitFor(const std::shared_ptr<Outcome>& outcome) {
    // qWaitFor keeps the event loop running, which the merge needs to make progress, and returns
    // at once if the completion has already been called. The limit is 20 seconds.
    return QTest::qWaitFor([&] { return outcome->calls > 0; }, 20000);
}

// Lets the follow-up merges that a completion may start run out before another computer is used.
void settle(CoreDataController& controller) {
    // Needs three quiet readings in a row, 50 ms apart. Quiet, quiet, busy sets the count back to
    // 0 and three more are needed, so the shortest wait is about 150 ms. A single reading could
    // fall into the gap between a merge and its follow-up.
    for (int quiet = 0; quiet < 3;) {
        QTest::qWait(50);
        quiet = controller.isSyncing() ? 0 : quiet + 1;
    }
}

// Takes a member pointer because switching on, merging, switching off and deleting share one
// signature. Success is an empty optional, which the tests compare with std::nullopt. The helper's
// own failures come back as errors with code 0, so a missing or repeated completion fails such a
// comparison too.
std::optional<Error>
run(CoreDataController& controller,
    void (CoreDataController::*operation)(const std::function<void(std::optional<Error>)>&)) {
    auto outcome = std::make_shared<Outcome>();
    (controller.*operation)(recording(outcome));
    if (!QTest::qWaitFor([&] { return outcome->calls > 0; }, 20000))
        return syncError(0, QStringLiteral("no completion"));
    settle(controller);
    // Counted after settle() and not before it, so a completion repeated by a follow-up merge is
    // caught as well.
    if (outcome->calls != 1)
        return syncError(0, QStringLiteral("completion called %1 times").arg(outcome->calls));
    return outcome->error;
}

} // namespace

class tst_SyncDriver : public QObject {
    Q_OBJECT

private:
    std::optional<test::SeamGuard> seams_;
    std::unique_ptr<QTemporaryDir> root_;
    QString shared_;
    // These live as long as the test object, across all tests. cleanup() drops the controller and
    // the alerts; folder, shared and whenActive keep their old values until a test sets them
    // again.
    Computer a_, b_;

    // The two names "a" and "b" become separate local folders under the temporary directory, while
    // shared_ is the same for both. That common folder is the one link between them.
    void open(Computer& computer, const QString& name, bool withFolder = true) {
        computer.folder = root_->filePath(name);
        computer.shared = shared_;
        // Set before the call to open(), so it is in place for whatever opening triggers. Since
        // the hooks are static, installing them for one computer replaces those of the other, and
        // alerts go to the computer activated last.
        computer.whenActive = [&computer] {
            CoreDataController::setHooks(
                {[&computer](const CoreDataController::Alert& alert) { computer.alerts.append(alert); },
                 [](int) {}, [] {}});
        };
        QVERIFY(computer.open(withFolder));
    }

private slots:
    void init() {
        seams_.emplace();
        root_ = std::make_unique<QTemporaryDir>();
        shared_ = root_->filePath(QStringLiteral("shared"));
        QDir().mkpath(shared_);
    }
    void cleanup() {
        for (Computer* computer : {&a_, &b_}) {
            // The controller is destroyed while its own computer is active, because hooks and
            // defaults are shared by the process. It also goes before the seams and the temporary
            // directory are reset, so its files still exist while it shuts down.
            if (computer->controller) {
                computer->activate();
                computer->controller.reset();
            }
            computer->alerts.clear();
        }
        seams_.reset();
        root_.reset();
    }

    void twoComputersJoinEditConvergeAndAreForcedOff() {
        open(a_, QStringLiteral("a"));
        a_.addCategory(QStringLiteral("Rent"));
        // The observer names no sender, so announcements of both controllers are counted. The
        // counter is set back to 0 further down, before the step whose announcements matter.
        int statusChanges = 0;
        const auto statusToken = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kSyncStatusChangedNotification, [&](const auto&) { ++statusChanges; });

        CoreDataController& a = *a_.controller;
        QCOMPARE(a.lastSyncedUserMessage(), QStringLiteral("Never"));
        QVERIFY(!a.iCloudIsOn());
        QCOMPARE(run(a, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        QVERIFY(a.iCloudIsOn());
        QVERIFY(statusChanges > 0);
        QVERIFY(a.lastSuccessfulSyncTime().has_value());
        // The prefix alone is compared, since the test does not fix the text that follows it.
        QVERIFY(a.lastSyncedUserMessage().startsWith(QStringLiteral("Today, ")));
        QVERIFY(a.lastSyncFailureDescription().isEmpty());
        // Taken while A is active and kept, so B can be compared with it after the switch without
        // going back to A.
        const QSet<QString> namesOnA = a_.categoryNames();

        // B joins the copy A made: its unused default categories go first, so one set remains.
        open(b_, QStringLiteral("b"));
        CoreDataController& b = *b_.controller;
        bool found = false;
        // hasDataOniCloud() passes a flag besides the error, so run() and recording() do not fit
        // its callback and the outcome is filled by hand.
        auto probe = std::make_shared<Outcome>();
        b.hasDataOniCloud([&, probe](bool hasData, std::optional<Error> error) {
            found = hasData;
            ++probe->calls;
            probe->error = error;
        });
        QVERIFY(waitFor(probe));
        QCOMPARE(probe->error, std::nullopt);
        QVERIFY(found);
        QCOMPARE(run(b, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        QVERIFY(b.iCloudIsOn());
        QCOMPARE(b_.categoryNames(), namesOnA);
        // Closes the gap left by the set comparison above: a default category kept twice on B
        // would have the same set of names but a higher count.
        QCOMPARE(CategoryDL::countInContext(b_.context()), CategoryDL::countInContext(a_.context()));
        QCOMPARE(Global::countInContext(b_.context()), 1);

        // Edits on both sides meet after the merges; merged changes refresh B's views and clear its undo.
        b_.addCategory(QStringLiteral("Travel"));
        a_.activate();
        a_.addCategory(QStringLiteral("Books"));
        // Three merges are needed for two edits. A's first one puts Books into the folder, B's
        // takes Books and puts Travel there, and A's second one takes Travel.
        QCOMPARE(run(a, &CoreDataController::syncWithCompletion), std::nullopt);
        b_.activate();
        // Inserted and rolled back at once, so B enters the merge with no pending change. The name
        // must not turn up in the final comparison of both sets.
        CategoryDL::insertInContext(b_.context())->setName(QStringLiteral("Unsaved"));
        b_.context().rollback();
        // An empty action is enough, since the check asks just whether there is something to undo.
        // An action left from before the merge would act on records the merge may have changed.
        b_.context().undoManager().registerUndo([] {});
        QVERIFY(b_.context().canUndo());
        // Holds an address for comparison and is not dereferenced.
        const void* refreshSender = nullptr;
        const auto refreshToken = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kRefreshAllViewsNotification,
            [&](const NotificationCenter::Notification& notification) {
                refreshSender = notification.userInfo.value(QStringLiteral("Sender")).value<void*>();
            });
        QCOMPARE(run(b, &CoreDataController::syncWithCompletion), std::nullopt);
        // Removed before A merges again, so that just the announcements made during B's run can
        // have set refreshSender.
        NotificationCenter::defaultCenter().removeObserver(refreshToken);
        QCOMPARE(refreshSender, static_cast<const void*>(&b));
        QVERIFY(!b_.context().canUndo());
        a_.activate();
        QCOMPARE(run(a, &CoreDataController::syncWithCompletion), std::nullopt);
        QVERIFY(a_.categoryNames().contains(QStringLiteral("Travel")));
        QVERIFY(b_.categoryNames().contains(QStringLiteral("Books")));
        QCOMPARE(a_.categoryNames(), b_.categoryNames());

        // A removes the copy in the folder: B's next merge switches it off and says so.
        QCOMPARE(run(a, &CoreDataController::deleteiCloudData), std::nullopt);
        b_.activate();
        // Cleared so that the check below cannot be satisfied by an announcement from the earlier
        // merges.
        statusChanges = 0;
        // The outcome is left unchecked on purpose of the steps below, which look at the state it
        // leads to: the switch, the alert and the texts.
        run(b, &CoreDataController::syncWithCompletion);
        // The QTRY macros keep the event loop running until the condition holds or their time is
        // up, so the switch and the alert may also come after the completion.
        QTRY_VERIFY(!b.iCloudIsOn());
        QTRY_COMPARE(b_.alerts.size(), 1);
        QCOMPARE(b_.alerts.first().message, QStringLiteral("iCloud sync has been forced off."));
        QCOMPARE(
            b_.alerts.first().informativeText,
            QStringLiteral("Tovalinder could not access your data on iCloud. You can turn iCloud on again by "
                           "going to Tovalinder Preferences."));
        QTRY_VERIFY(statusChanges > 0);
        // Being forced off also clears the time of the last sync and the failure text, while the
        // next check shows that records merged earlier, such as Books, stay in B's store.
        QCOMPARE(b.lastSyncedUserMessage(), QStringLiteral("Never"));
        QCOMPARE(b.lastSyncFailureDescription(), QString());
        QVERIFY(b_.categoryNames().contains(QStringLiteral("Books")));

        // Turning off keeps this computer's data.
        a_.activate();
        // The copy in the folder is already gone at this point, and switching off must still
        // complete without an error.
        QCOMPARE(run(a, &CoreDataController::turnOffiCloudWithCompletion), std::nullopt);
        QVERIFY(!a.iCloudIsOn());
        QVERIFY(a_.categoryNames().contains(QStringLiteral("Travel")));
        QVERIFY(!a.lastSuccessfulSyncTime().has_value());
        NotificationCenter::defaultCenter().removeObserver(statusToken);
    }

    // A request while sync is off is answered at once, and makes the first merge after switching on run
    // once more; so does a request made while a merge runs.
    void skippedRequestsRunOneMoreMerge() {
        open(a_, QStringLiteral("a"));
        CoreDataController& a = *a_.controller;
        auto whileOff = std::make_shared<Outcome>();
        // Called directly and not through run(), because the point is that the completion has come
        // by the time the call returns, with no event loop in between.
        a.syncWithCompletion(recording(whileOff));
        QCOMPARE(whileOff->calls, 1);
        QCOMPARE(whileOff->error, std::nullopt);

        int merges = 0;
        // The signal reports both the start and the end of a merge; counting the true values alone
        // gives one per merge.
        QObject::connect(a.syncDriver()->engine.get(), &SyncEngine::mergingChanged, a.syncDriver(),
                         [&](bool merging) { merges += merging ? 1 : 0; });
        QCOMPARE(run(a, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        // One merge for switching on plus one for the request skipped earlier makes 2. The count
        // is compared again after settle() to show that it stops there and does not go on to 3.
        QTRY_COMPARE(merges, 2);
        settle(a);
        QCOMPARE(merges, 2);

        merges = 0;
        auto first = std::make_shared<Outcome>();
        auto second = std::make_shared<Outcome>();
        // No event loop runs between these two calls, so the second finds the first still under
        // way. It is answered at once and adds one more merge: 2 in all, though each completion is
        // called once.
        a.syncWithCompletion(recording(first));
        a.syncWithCompletion(recording(second));
        QCOMPARE(second->calls, 1); // answered while the first runs
        QVERIFY(waitFor(first));
        settle(a);
        QCOMPARE(first->calls, 1);
        QCOMPARE(merges, 2);
    }

    // A change file still arriving makes the merge ask to be run again: a few quick retries, then the
    // next timed merge; once the file is whole it is applied.
    void aFileStillArrivingIsRetriedABoundedNumberOfTimes() {
        open(a_, QStringLiteral("a"));
        CoreDataController& a = *a_.controller;
        QCOMPARE(run(a, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        open(b_, QStringLiteral("b"));
        CoreDataController& b = *b_.controller;
        QCOMPARE(run(b, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);

        a_.activate();
        a_.addCategory(QStringLiteral("Garden"));
        QCOMPARE(run(a, &CoreDataController::syncWithCompletion), std::nullopt);
        // Change files lie in one folder per writing device, so A's device name, taken from its
        // engine, picks out the files A wrote.
        QDir changes(shared_ + QStringLiteral("/Tovalinder/stores/MainStore/changes/") +
                     a.syncDriver()->engine->capture()->device());
        // Sorted by name, with the last taken as the newest. This relies on file names sorting in
        // the order of their sequence.
        QStringList files = changes.entryList({QStringLiteral("*.chg")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        const QString newest = changes.filePath(files.last());
        QFile file(newest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The full content is kept in memory, because the same bytes are written back later to
        // play the end of the transfer.
        const QByteArray whole = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Half of the bytes at the final path look like a file still being copied: of 1001 bytes,
        // 500 are written.
        file.write(whole.left(whole.size() / 2));
        file.close();

        b_.activate();
        int merges = 0;
        QObject::connect(b.syncDriver()->engine.get(), &SyncEngine::mergingChanged, b.syncDriver(),
                         [&](bool merging) { merges += merging ? 1 : 0; });
        const std::optional<Error> error = run(b, &CoreDataController::syncWithCompletion);
        QVERIFY(error.has_value());
        QVERIFY(CoreDataController::isRetryableError(*error));
        // The requested merge counts as 1 and each quick retry adds one. The comparison comes
        // after settle() inside run(), so a retry beyond the limit would show.
        QCOMPARE(merges, 1 + CoreDataController::kMaxMergeAgainRetries);
        // The stored text ends with the error's domain and code, and 207 is the code of the
        // request to merge again.
        QVERIFY(b.lastSyncFailureDescription().endsWith(QStringLiteral(" (DLSyncErrorDomain 207)")));
        QVERIFY(!b_.categoryNames().contains(QStringLiteral("Garden")));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole);
        file.close();
        // No special step is needed after the file is whole: an ordinary merge picks it up and
        // clears the stored failure text.
        QCOMPARE(run(b, &CoreDataController::syncWithCompletion), std::nullopt);
        QVERIFY(b_.categoryNames().contains(QStringLiteral("Garden")));
        QVERIFY(b.lastSyncFailureDescription().isEmpty());
    }

    // The first run on a new computer that chose the copy in the shared folder.
    void aNewComputerLoadsTheSharedCopy() {
        open(a_, QStringLiteral("a"));
        a_.addCategory(QStringLiteral("Rent"));
        QCOMPARE(run(*a_.controller, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        const QSet<QString> namesOnA = a_.categoryNames();

        // B is put together by hand and not through open(), since this test needs a controller
        // that has not loaded a store yet; hasLocalContent() confirms that below.
        b_.folder = root_->filePath(QStringLiteral("b"));
        b_.activate();
        // Written after activate() and before the controller loads anything, so that the setting
        // belongs to B and is there when the load looks for the folder.
        UserDefaults::standard().setObject(shared_, CoreDataController::kSyncFolderKey);
        b_.controller = std::make_unique<CoreDataController>();
        QVERIFY(!CoreDataController::hasLocalContent());
        auto loaded = std::make_shared<Outcome>();
        b_.controller->loadPersistentStoreWithiCloudData(recording(loaded));
        QVERIFY(waitFor(loaded));
        settle(*b_.controller);
        QCOMPARE(loaded->calls, 1);
        QCOMPARE(loaded->error, std::nullopt);
        QCOMPARE(b_.controller->afterLoadStatus(), 0);
        QVERIFY(b_.controller->iCloudIsOn());
        QCOMPARE(b_.categoryNames(), namesOnA);
        QCOMPARE(Global::countInContext(b_.context()), 1);
    }

    // No shared folder is set for B, so the load has nothing to read from and must end with
    // NotConfigured. Afterwards there must be neither local content nor a context; otherwise the
    // next start would take B for a computer that already has data.
    void aFailedLoadOfTheSharedCopyLeavesNoHalfMadeStore() {
        b_.folder = root_->filePath(QStringLiteral("b"));
        b_.activate();
        b_.controller = std::make_unique<CoreDataController>();
        auto loaded = std::make_shared<Outcome>();
        b_.controller->loadPersistentStoreWithiCloudData(recording(loaded));
        QVERIFY(waitFor(loaded));
        // Gives a second completion a short time to arrive before the calls are counted.
        QTest::qWait(20);
        QCOMPARE(loaded->calls, 1);
        QVERIFY(loaded->error.has_value());
        QCOMPARE(loaded->error->code, SyncErrorCode::NotConfigured);
        QVERIFY(!CoreDataController::hasLocalContent());
        QVERIFY(b_.controller->managedObjectContext() == nullptr);
    }

    // Opens A without a folder. The failed attempt must leave sync off and record no time of a
    // successful sync.
    void withoutAFolderSyncCannotBeTurnedOn() {
        open(a_, QStringLiteral("a"), false);
        CoreDataController& a = *a_.controller;
        const std::optional<Error> error = run(a, &CoreDataController::turnOniCloudWithCompletion);
        QVERIFY(error.has_value());
        QCOMPARE(error->code, SyncErrorCode::NotConfigured);
        QVERIFY(error->localizedDescription.contains(QStringLiteral("folder")));
        QVERIFY(!a.iCloudIsOn());
        QVERIFY(!a.lastSuccessfulSyncTime().has_value());
    }

    void hasDataOniCloudIgnoresOtherStores() {
        open(a_, QStringLiteral("a"));
        QDir().mkpath(shared_ + QStringLiteral("/Tovalinder/stores/OtherStore"));
        // Starts as true so that the final check proves the callback really set it to false.
        bool found = true;
        auto probe = std::make_shared<Outcome>();
        a_.controller->hasDataOniCloud(
            [&, probe](bool hasData, std::optional<Error> error) {
                found = hasData;
                ++probe->calls;
                probe->error = error;
            },
            10000);
        QVERIFY(waitFor(probe));
        QTest::qWait(20);
        QCOMPARE(probe->calls, 1);
        QCOMPARE(probe->error, std::nullopt);
        QVERIFY(!found);
    }

    // Edits that are each valid but break a rule together: the merge repairs the record, and the repair
    // reaches the other computer; a record that cannot be repaired makes the merge fail as a whole.
    void mergedRecordsAreRepairedOrTheMergeRefused_data() {
        // The second column decides whether the hook that repairs repeat settings is installed.
        // The same repeat conflict therefore runs twice, once with a repair and once refused.
        QTest::addColumn<QString>("conflict");
        QTest::addColumn<bool>("repairable");
        QTest::newRow("payment address and instructions") << QStringLiteral("payment") << true;
        QTest::newRow("repeat settings, with their repair") << QStringLiteral("repeat") << true;
        QTest::newRow("repeat settings, no repair available") << QStringLiteral("repeat") << false;
        // Its category goes first; only then do the splits show that they do not add up.
        QTest::newRow("category and splits that do not add up") << QStringLiteral("split") << true;
    }
    void mergedRecordsAreRepairedOrTheMergeRefused() {
        QFETCH(QString, conflict);
        QFETCH(bool, repairable);
        RecordRepair::Hooks hooks;
        if (repairable)
            hooks.fixRepeatSettings = [](ScheduledItem* item) { item->fixRepeatSettings(); };
        // These hooks belong to the process, not to one computer, so they serve the merges of
        // both. The test puts empty hooks back on each way out past its checks.
        RecordRepair::setHooks(hooks);

        open(a_, QStringLiteral("a"));
        Account* account = Account::insertInContext(a_.context());
        account->setName(QStringLiteral("Checking"));
        account->setType(QStringLiteral("checking"));
        account->setCurrencyCode(QStringLiteral("USD"));
        ScheduledItem* rent = ScheduledItem::insertInContext(a_.context());
        rent->setTitle(QStringLiteral("Rent"));
        rent->setAmount(*Decimal::fromString(QStringLiteral("-950.00")));
        rent->setNextDueDate(Date::today_DL());
        rent->setAccount(account);
        rent->setRepeatType(QStringLiteral("Month"));
        rent->setRepeatInterval(1);
        Transaction* shopping = Transaction::insertInContext(a_.context());
        shopping->setAccount(account);
        shopping->setAmount(*Decimal::fromString(QStringLiteral("-30.00")));
        // addCategory() saves the context, so the account, the scheduled item and the unfinished
        // transaction are written here. The checked save below then stores the category link.
        shopping->setSingleCategory(a_.addCategory(QStringLiteral("Garden")));
        QVERIFY(a_.save());
        CoreDataController& a = *a_.controller;
        QCOMPARE(run(a, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        open(b_, QStringLiteral("b"));
        CoreDataController& b = *b_.controller;
        QCOMPARE(run(b, &CoreDataController::turnOniCloudWithCompletion), std::nullopt);
        QVERIFY(b_.item() != nullptr);

        if (conflict == QLatin1String("split")) {
            CategoryDL* shopping = b_.category(QStringLiteral("Garden"));
            // On B the splits -20 and -10 add up to the amount of -30, so B's edit is valid alone.
            // A sets a single category and the amount -45, which is valid too. Put together, the
            // record has a category besides its splits, and -45 against splits of -30.
            b_.transaction()->setMultipleCategoriesAndAmounts(
                {PlainSplit(shopping, *Decimal::fromString(QStringLiteral("-20.00"))),
                 PlainSplit(nullptr, *Decimal::fromString(QStringLiteral("-10.00")))});
            QVERIFY(b_.save());
            a_.activate();
            a_.transaction()->setCategory(a_.addCategory(QStringLiteral("Gifts")));
            a_.transaction()->setAmount(*Decimal::fromString(QStringLiteral("-45.00")));
        } else if (conflict == QLatin1String("payment")) {
            // Instructions on B and a payment address on A are each allowed alone but not
            // together. The last check of the test shows that the instructions give way.
            b_.item()->setPaymentInstructions(QStringLiteral("Pay by cheque"));
            QVERIFY(b_.save());
            a_.activate();
            a_.item()->setPaymentURL(QStringLiteral("https://bank.example/pay"));
        } else {
            // B ends the repetition after 5 times while A removes the repetition altogether.
            // Merged field by field, the item would have an end but nothing that repeats.
            b_.item()->setEndsAfter(5);
            QVERIFY(b_.save());
            a_.activate();
            a_.item()->setRepeatType(QString());
            a_.item()->setRepeatInterval(std::nullopt);
        }
        QVERIFY(a_.save());
        // A merges first, so its edit is in the folder when B merges. The conflict therefore comes
        // together on B, and B makes the repair.
        QCOMPARE(run(a, &CoreDataController::syncWithCompletion), std::nullopt);

        b_.activate();
        const std::optional<Error> merged = run(b, &CoreDataController::syncWithCompletion);
        if (!repairable) {
            QVERIFY(merged.has_value());
            QCOMPARE(merged->code, SyncErrorCode::ValidationFailed);
            QVERIFY(!b.lastSyncFailureDescription().isEmpty());
            QVERIFY(b.lastSyncFailureDescription().contains(DLSyncErrorDomain));
            // Nothing of the refused merge was kept.
            b_.context().refreshObject(b_.item(), false);
            QCOMPARE(b_.item()->repeatType(), QStringLiteral("Month"));
            QCOMPARE(b_.item()->endsAfter(), std::optional<qint64>(5));
            RecordRepair::setHooks({});
            return;
        }
        QCOMPARE(merged, std::nullopt);
        QVERIFY(b.lastSyncFailureDescription().isEmpty());
        a_.activate();
        // A needs this second merge to receive the record as B repaired it.
        QCOMPARE(run(a, &CoreDataController::syncWithCompletion), std::nullopt);
        if (conflict == QLatin1String("split")) {
            for (Computer* computer : {&a_, &b_}) {
                computer->activate();
                Transaction* transaction = computer->transaction();
                std::optional<Error> invalid;
                QVERIFY(transaction->validateForUpdate(invalid));
                QVERIFY(transaction->splitSet() != nullptr);
                QVERIFY(transaction->category() == nullptr);
                // The splits decide: the amount returns to -30, the sum of -20 and -10, and A's
                // -45 is given up together with its category.
                QCOMPARE(transaction->amount(), *Decimal::fromString(QStringLiteral("-30.00")));
            }
            RecordRepair::setHooks({});
            return;
        }
        // For A these comparisons are with itself; the pass over B is the one that shows both
        // computers hold the same repaired record.
        for (Computer* computer : {&a_, &b_}) {
            std::optional<Error> invalid;
            QVERIFY(computer->item()->validateForUpdate(invalid));
            QCOMPARE(computer->item()->paymentURL(), a_.item()->paymentURL());
            QCOMPARE(computer->item()->paymentInstructions(), a_.item()->paymentInstructions());
            QCOMPARE(computer->item()->repeatType(), a_.item()->repeatType());
            QCOMPARE(computer->item()->endsAfter(), a_.item()->endsAfter());
        }
        if (conflict == QLatin1String("payment"))
            QVERIFY(a_.item()->paymentInstructions().isEmpty());
        RecordRepair::setHooks({});
    }

    void errorKinds_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("noteworthy");
        QTest::addColumn<bool>("retryable");
        QTest::newRow("nothing to do") << DLSyncErrorDomain << SyncErrorCode::NothingToDo << false << false;
        QTest::newRow("folder not reachable")
            << DLSyncErrorDomain << SyncErrorCode::FolderNotReachable << false << false;
        QTest::newRow("merge again") << DLSyncErrorDomain << SyncErrorCode::MergeAgain << true << true;
        QTest::newRow("damaged file") << DLSyncErrorDomain << SyncErrorCode::DamagedFile << true << false;
        QTest::newRow("network failure") << QStringLiteral("CKErrorDomain") << 4 << false << false;
        // The same number as the request to merge again, but under a foreign domain. It must not
        // count as retryable, so the check has to look at domain and code together.
        QTest::newRow("another domain's 207") << QStringLiteral("Other") << 207 << true << false;
    }
    void errorKinds() {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(bool, noteworthy);
        QFETCH(bool, retryable);
        // A controller without a store or folder is enough, as the answer depends on the error
        // alone.
        CoreDataController controller;
        const Error error = Error::make(domain, code, QStringLiteral("text"));
        QCOMPARE(controller.isNoteworthyError(error), noteworthy);
        QCOMPARE(CoreDataController::isRetryableError(error), retryable);
    }

    void failureTextsNameTheirDomainOnce_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("stored");
        // A text without the domain gets domain and code added in brackets. One that already
        // contains the domain is stored unchanged, so the name does not appear twice.
        QTest::newRow("plain") << QStringLiteral("The store is busy.")
                               << QStringLiteral("The store is busy. (DLSyncErrorDomain 340)");
        QTest::newRow("already named") << QStringLiteral("Refused by DLSyncErrorDomain")
                                       << QStringLiteral("Refused by DLSyncErrorDomain");
    }
    void failureTextsNameTheirDomainOnce() {
        QFETCH(QString, description);
        QFETCH(QString, stored);
        QCOMPARE(
            CoreDataController::syncFailureDescription(syncError(SyncErrorCode::StoreFailure, description)),
            stored);
    }

    void lastSyncedUserMessage_data() {
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << QStringLiteral("2026-03-10T08:05:00Z") << QStringLiteral("Today, ");
        // This is 12.5 hours before the fixed time of noon on 10 March, yet it counts as
        // yesterday: the calendar day decides, not the number of hours.
        QTest::newRow("yesterday, late in the local evening")
            << QStringLiteral("2026-03-09T23:30:00Z") << QStringLiteral("Yesterday, ");
        // An empty expectation stands for a date that gets neither prefix and is not reported as
        // "Never".
        QTest::newRow("earlier") << QStringLiteral("2026-03-01T08:05:00Z") << QString();
    }
    void lastSyncedUserMessage() {
        QFETCH(QString, synced);
        QFETCH(QString, expected);
        a_.folder = root_->filePath(QStringLiteral("a"));
        a_.activate();
        Clock::setFixedNow(QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate));
        // With UTC as the local zone, 23:30Z falls on 9 March on every machine. In a zone two
        // hours ahead it would already be the 10th.
        Clock::setLocalTimeZone(QTimeZone::utc());
        CoreDataController controller;
        // Written straight into the defaults, so the message can be tested for a chosen time
        // without running a merge.
        UserDefaults::standard().setObject(QDateTime::fromString(synced, Qt::ISODate),
                                           CoreDataController::kLastSuccessfulSyncTimeKey);
        const QString message = controller.lastSyncedUserMessage();
        if (expected.isEmpty())
            QVERIFY(!message.startsWith(QStringLiteral("Today")) &&
                    !message.startsWith(QStringLiteral("Yesterday")) && message != QStringLiteral("Never"));
        else
            QVERIFY2(message.startsWith(expected), qPrintable(message));
        CoreDataController::cleariCloudSyncStatus();
        QCOMPARE(controller.lastSyncedUserMessage(), QStringLiteral("Never"));
        Clock::setLocalTimeZone(std::nullopt);
    }

    // No event loop runs between the post and the count, so seeing 1 shows that observers are
    // called within the post itself. The notification's object is a fixed one, while the poster
    // travels under "Sender" in the user info.
    void refreshAnnouncementIsSynchronousAndNamesItsSender() {
        int seen = 0;
        const void* sender = nullptr;
        const void* object = nullptr;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kRefreshAllViewsNotification,
            [&](const NotificationCenter::Notification& notification) {
                ++seen;
                object = notification.object;
                sender = notification.userInfo.value(QStringLiteral("Sender")).value<void*>();
            });
        const int poster = 0;
        CoreDataController::postRefreshViewsNotification(&poster);
        NotificationCenter::defaultCenter().removeObserver(token);
        QCOMPARE(seen, 1);
        QCOMPARE(sender, static_cast<const void*>(&poster));
        QCOMPARE(object, CoreDataController::refreshViewsNotificationObject());
    }
};

QTEST_GUILESS_MAIN(tst_SyncDriver)
#include "tst_SyncDriver.moc"
