// The central save, undo and redo through the real main window, and the quit protocol with a merge that the
// test runs itself.

#include "ShellFixture.h"

#include "model/CategoryDL.h"
#include "platform/data/ObjectContext.h"
#include "platform/sync/SyncError.h"
#include "shell/MainToolbar.h"

#include <QAction>
#include <QtTest>

#include <csignal>
#include <future>

using namespace shelltest;

namespace {

// The sync ensemble as the test runs it: merges end when the test says so.
class TestEnsemble : public SyncEnsemble {
public:
    // Tests flip this directly. While it is false, merge() answers at once and no merge is
    // counted, so a save finishes with nothing left running.
    bool on = true;
    bool merging = false;
    int merges = 0;
    // Counts the calls, including those made while nothing merges, so a quit after a finished
    // merge still shows one cancel.
    int cancels = 0;
    int pendings = 0;

    bool isOn() const override { return on; }
    bool isMerging() const override { return merging; }
    void merge(Completion completion) override {
        // As the store's driver does: nothing to wait for while off or while a merge runs.
        if (!on || merging) {
            completion(std::nullopt);
            return;
        }
        ++merges;
        merging = true;
        // The completion is kept, not called: the caller sees isMerging() return true until the
        // test calls endMerge() or the application cancels.
        running_.append(std::move(completion));
    }
    // Ends the running merge with success when no error is given. The flag is lowered and the list
    // emptied before any completion runs, so a completion that starts another merge is accepted
    // and adds to a fresh list, not to the one being walked.
    void endMerge(std::optional<Error> error = std::nullopt) {
        merging = false;
        const QList<Completion> completions = std::move(running_);
        running_.clear();
        for (const Completion& completion : completions)
            completion(error);
    }
    // A merge that is running ends first, its completion receiving the NothingToDo error; then the
    // cancel itself is answered with success. With no merge running, just the second part happens.
    void cancelMerge(Completion completion) override {
        ++cancels;
        if (merging)
            endMerge(syncError(SyncErrorCode::NothingToDo, QStringLiteral("cancelled")));
        completion(std::nullopt);
    }
    void processPendingChanges(Completion completion) override {
        ++pendings;
        completion(std::nullopt);
    }

private:
    // Holds at most one completion in practice, since merge() turns away a second request while
    // the first is running.
    QList<Completion> running_;
};

// A transactions list waiting for its status line.
class StatusList : public QObject {
    Q_OBJECT
public:
    int updates = 0;
    // Invokable, so that it can be called by name through the meta-object on a plain QObject
    // pointer.
    Q_INVOKABLE void updateStatusMessage() { ++updates; }
};

// Inserts into the context and leaves the change unsaved; the caller has to save. A blank name
// makes the record fail validation, which the refused save test relies on.
CategoryDL* addCategory(Profile& profile, const QString& name) {
    CategoryDL* category = CategoryDL::insertInContext(*profile.app().managedObjectContext());
    category->setName(name);
    return category;
}

// A Backups directory that does not exist yet lists no files and so counts as 0.
int backups() {
    return int(QDir(CoreDataController::documentsDirectoryPath() + "/Backups").entryList(QDir::Files).size());
}

// The menu's states are checked again from the event loop after each change, so a key is sent only once
// its command is enabled, as a person would press it.
void press(MainWindow* window, const QString& command) {
    // A failure here returns from this helper alone: the key is not sent, and the calling test
    // runs on to its next check.
    QTRY_VERIFY(window->menuAction(command)->isEnabled());
    window->activateWindow();
    // The key is read from the menu action, so the test goes through the real shortcut and not
    // through a direct call of the command.
    QTest::keySequence(window, window->menuAction(command)->shortcut());
}

} // namespace

// Each test builds its own Profile on the stack. The two pointers below are borrowed: they are set
// by launchWithTestEnsemble(), which has to run before anything uses them, and are stale once that
// Profile is gone.
class TestCentralSave : public QObject {
    Q_OBJECT

    Profile* profile_ = nullptr;
    TestEnsemble* ensemble_ = nullptr;

    void launchWithTestEnsemble(Profile& profile) {
        profile_ = &profile;
        profile.launchAndGetStarted();
        auto ensemble = std::make_unique<TestEnsemble>();
        // The raw pointer is taken before ownership moves to the application; afterwards the
        // unique_ptr is empty.
        ensemble_ = ensemble.get();
        profile.app().setSyncEnsemble(std::move(ensemble));
        QVERIFY(QTest::qWaitForWindowActive(profile.window()));
        // Becoming active merges, at most once a minute: that merge is over before the test begins.
        QTest::qWait(20);
        if (ensemble_->merging)
            ensemble_->endMerge();
    }
    // A save that starts a merge.
    void changeAndSave(const QString& name) {
        // A save without changes does nothing, so a new category comes first. The merge that
        // follows stays open until the test ends it, and starts only if the ensemble is on and
        // idle.
        addCategory(*profile_, name);
        profile_->app().save();
    }

private slots:
    void undoAndRedoChangeTheDataAndSaveIt() {
        Profile profile;
        launchWithTestEnsemble(profile);
        ensemble_->on = false;
        AppController& app = profile.app();
        int refreshesByTheDelegate = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kRefreshAllViewsNotification,
            [&](const NotificationCenter::Notification& note) {
                // Compared by address, so that refreshes posted by other senders are left out of
                // the count.
                if (note.userInfo.value("Sender").value<void*>() == &app)
                    ++refreshesByTheDelegate;
            });
        // Two saves make two undo steps, the insertion and the renaming. Undoing goes from Housing
        // to Rent and then to no category at all; redoing twice returns to Housing.
        CategoryDL* rent = addCategory(profile, "Rent");
        app.save();
        rent->setName("Housing");
        app.save();
        QVERIFY(storedCategoryNames().contains("Housing"));
        QVERIFY(profile.window()->menuAction("undo")->isEnabled());
        QVERIFY(!profile.window()->menuAction("redo")->isEnabled());

        press(profile.window(), "undo");
        QVERIFY(storedCategoryNames().contains("Rent"));
        QVERIFY(!storedCategoryNames().contains("Housing"));
        QCOMPARE(refreshesByTheDelegate, 1);
        press(profile.window(), "undo");
        QVERIFY(!storedCategoryNames().contains("Rent"));
        // Undo has written its result to the store itself: nothing is left for a later save.
        QVERIFY(!app.managedObjectContext()->hasChanges());
        QVERIFY(!profile.window()->menuAction("undo")->isEnabled());
        QVERIFY(profile.window()->menuAction("redo")->isEnabled());

        press(profile.window(), "redo");
        press(profile.window(), "redo");
        QVERIFY(storedCategoryNames().contains("Housing"));
        // Two undos and two redos give four; the plain saves before them added none.
        QCOMPARE(refreshesByTheDelegate, 4);
        QVERIFY(!profile.window()->menuAction("redo")->isEnabled());
        NotificationCenter::defaultCenter().removeObserver(observer);
    }

    void aRefusedSaveIsUndoneShownAndTheApplicationGoesOn_data() {
        QTest::addColumn<int>("blankNames");
        QTest::newRow("one invalid record") << 1;
        QTest::newRow("two invalid records") << 2;
    }
    void aRefusedSaveIsUndoneShownAndTheApplicationGoesOn() {
        QFETCH(int, blankNames);
        Profile profile;
        profile.launchAndGetStarted();
        ObjectContext& context = *profile.app().managedObjectContext();
        const QStringList before = storedCategoryNames();
        for (int index = 0; index < blankNames; ++index)
            addCategory(profile, QStringLiteral(" "));
        // The reasons are collected before the save, because the refused save discards the pending
        // changes and would leave nothing to validate.
        QStringList reasons;
        for (const ObjectContext::ValidationFailure& failure : context.validatePendingChanges())
            reasons.append(failure.error.localizedDescription);
        QCOMPARE(reasons.size(), blankNames);

        profile.app().save();
        QVERIFY(!context.hasChanges());
        QCOMPARE(CategoryDL::countInContext(context), 8);
        // Two invalid records still give one alert, whose text has to hold both reasons.
        QTRY_COMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText, QStringLiteral("Your change could not be saved."));
        for (const QString& reason : reasons)
            QVERIFY2(profile.alerts[0].informativeText.contains(reason), qPrintable(reason));
        QVERIFY(profile.exits.isEmpty());
        QVERIFY(profile.mainWindowShown());
        QCOMPARE(storedCategoryNames(), before);

        // The next change saves as usual.
        addCategory(profile, "Rent");
        profile.app().save();
        QVERIFY(storedCategoryNames().contains("Rent"));
    }

    void theCentralSaveBacksUpMergesAndServesTheStatusLine() {
        Profile profile;
        launchWithTestEnsemble(profile);
        AppController& app = profile.app();
        StatusList list;
        app.setTransactionTableToUpdateStatusMessageAfterSave(&list);
        ensemble_->on = false;

        app.save(); // nothing changed: nothing happens, the status line stays pending
        QCOMPARE(backups(), 0);
        QCOMPARE(list.updates, 0);
        QCOMPARE(app.transactionTableToUpdateStatusMessageAfterSave(), &list);

        changeAndSave("Rent");
        QCOMPARE(backups(), 1);
        QCOMPARE(list.updates, 1);
        // The registration serves one save and is then cleared, which is why the count stays at 1
        // after the next save.
        QCOMPARE(app.transactionTableToUpdateStatusMessageAfterSave(), nullptr);
        QCOMPARE(ensemble_->merges, 0);
        // With the ensemble off, the merge request is answered inside the save, so the flag is
        // already down here.
        QVERIFY(!app.isMergingChangesAfterSave());

        ensemble_->on = true;
        changeAndSave("Gifts");
        QCOMPARE(backups(), 1); // one a day
        QCOMPARE(list.updates, 1);
        QCOMPARE(ensemble_->merges, 1);
        QVERIFY(app.isMergingChangesAfterSave());
        // A save during that merge is answered at once; the merge it did not start still counts.
        changeAndSave("Books");
        QCOMPARE(ensemble_->merges, 1);
        QVERIFY(app.isMergingChangesAfterSave());
        ensemble_->endMerge();
        QVERIFY(!app.isMergingChangesAfterSave());
    }

    void quitWaitsOnlyForAMergeASaveStarted_data() {
        // The column mergeEndsInTime matters only in rows that wait; the others return before it
        // is read.
        QTest::addColumn<QString>("merge"); // "", "timer", "save" or "two saves"
        QTest::addColumn<bool>("mergeEndsInTime");
        QTest::addColumn<bool>("waits");
        QTest::newRow("no merge") << "" << false << false;
        QTest::newRow("a merge of the timer") << "timer" << false << false;
        QTest::newRow("a merge of a save that ends") << "save" << true << true;
        QTest::newRow("a merge of a save past the limit") << "save" << false << true;
        QTest::newRow("a save during the merge of a save") << "two saves" << false << true;
    }
    void quitWaitsOnlyForAMergeASaveStarted() {
        QFETCH(QString, merge);
        QFETCH(bool, mergeEndsInTime);
        QFETCH(bool, waits);
        Profile profile;
        const QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
        // With the clock fixed, the quit limit is reached when the test moves the time, however
        // slowly the machine runs.
        Clock::setFixedNow(start);
        launchWithTestEnsemble(profile);
        // Started on the ensemble directly, so the application does not count it as the merge of a
        // save, and quitting cancels it without waiting.
        if (merge == "timer")
            ensemble_->merge([](std::optional<Error>) {});
        if (merge == "save" || merge == "two saves")
            changeAndSave("Rent");
        if (merge == "two saves")
            changeAndSave("Gifts");

        press(profile.window(), "quit");
        if (!waits) {
            // Compared without retrying: the exit has to be reached by the time the key press
            // returns.
            QCOMPARE(profile.exits, QList<int>{0});
            const int expected = merge.isEmpty() ? 0 : 1;
            QCOMPARE(ensemble_->cancels, expected);
            QCOMPARE(ensemble_->pendings, expected);
            return;
        }
        // Waiting: the windows close, the merge is given its time.
        QVERIFY(profile.app().isShuttingDown());
        QVERIFY(!profile.window()->isVisible());
        // Exactly at the limit the application still waits; one millisecond more, set further
        // down, ends the wait.
        Clock::setFixedNow(start.addMSecs(AppController::kQuitWaitLimitMs));
        // Real time for several checks of the fixed clock, so that an exit at the limit itself
        // would show up.
        QTest::qWait(3 * AppController::kQuitCheckIntervalMs);
        QVERIFY(profile.exits.isEmpty());
        QCOMPARE(ensemble_->cancels, 0);
        press(profile.window(), "quit"); // asked again meanwhile: the one protocol goes on
        if (mergeEndsInTime) {
            ensemble_->endMerge();
        } else {
            Clock::setFixedNow(start.addMSecs(AppController::kQuitWaitLimitMs + 1));
        }
        QTRY_COMPARE(profile.exits, QList<int>{0});
        // The cancel comes in both cases, also when the merge has already ended on its own. Past
        // the limit, it is what ends the merge.
        QCOMPARE(ensemble_->cancels, 1);
        QCOMPARE(ensemble_->pendings, 1);
        QVERIFY(!ensemble_->merging);
    }

    void everyRoadToQuitTakesTheProtocol_data() {
        QTest::addColumn<int>("signalNumber"); // 0: the Quit command's key
        QTest::newRow("the Quit command") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void everyRoadToQuitTakesTheProtocol() {
        QFETCH(int, signalNumber);
        Profile profile;
        launchWithTestEnsemble(profile);
        // The open merge gives the protocol something to wait for, so an orderly quit can be told
        // from an immediate one.
        changeAndSave("Rent");
        if (signalNumber == 0)
            press(profile.window(), "quit");
        else
            ::raise(signalNumber);
        // Retried, since a signal may reach the application only once the event loop turns.
        QTRY_VERIFY(profile.app().isShuttingDown());
        QVERIFY(profile.exits.isEmpty());
        ensemble_->endMerge();
        QTRY_COMPARE(profile.exits, QList<int>{0});
    }

    void beforeTheMainWindowQuitEndsAtOnce() {
        Profile profile;
        // Launched without getting started, so the welcome is still up and no local content
        // exists; quitting must not create any.
        profile.launch();
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());
        ::raise(SIGTERM);
        QTRY_COMPARE(profile.exits, QList<int>{0});
        QVERIFY(!CoreDataController::hasLocalContent());
    }

    void closingKeepsTheApplicationAndALaterLaunchBringsTheWindowBack() {
        Profile profile;
        launchWithTestEnsemble(profile);
        profile.window()->close();
        QVERIFY(!profile.window()->isVisible());
        // Lets the event loop run, so that an exit caused by closing the last window would be
        // recorded.
        QTest::qWait(50);
        QVERIFY(profile.exits.isEmpty());
        QVERIFY(profile.app().appIsRunning());

        // The second launch is played by another thread, because this one has to keep its event
        // loop turning for the running application to answer. Waiting here directly would block
        // both sides.
        std::future<bool> taken =
            std::async(std::launch::async, [&] { return SingleInstance(profile.socketPath()).handOver({}); });
        // A wait of zero only polls, leaving the retry loop free to process events between looks.
        QTRY_VERIFY(taken.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(taken.get());
        QTRY_VERIFY(profile.window()->isVisible());
    }

    void becomingActiveMergesAndFetchesAtMostOnceAMinute() {
        Profile profile;
        const QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
        Clock::setFixedNow(start);
        int fetches = 0;
        int reports = 0;
        // Both counters are hooked in before the launch, so a fetch made by the activation at
        // launch is counted too.
        ShellServices::shared().fetchFromBank = [&] { ++fetches; };
        ShellServices::shared().sendUsageReport = [&] { ++reports; };
        launchWithTestEnsemble(profile);
        AppController& app = profile.app();
        // Moves the clock and calls the activation handler directly. A merge it starts is ended at
        // once, as one left open would make the ensemble turn away the next.
        auto activateAt = [&](qint64 seconds) {
            Clock::setFixedNow(start.addSecs(seconds));
            app.applicationDidBecomeActive();
            if (ensemble_->merging)
                ensemble_->endMerge();
        };
        activateAt(61);
        // Read as a baseline, since the activation at launch may or may not have merged already.
        const int merges = ensemble_->merges;
        const int fetched = fetches;
        QVERIFY(merges >= 1);
        QCOMPARE(fetched, merges);
        activateAt(100);
        QCOMPARE(ensemble_->merges, merges);
        // 61 seconds after the merge at 61, but 22 after the activation at 100: an activation that
        // was held back does not restart the minute.
        activateAt(122);
        QCOMPARE(ensemble_->merges, merges + 1);
        QCOMPARE(fetches, fetched + 1);

        // While a modal session of the main window runs, nothing at all.
        QWidget session;
        app.beginModalSessionForWindow(&session);
        const int reported = reports;
        // 178 seconds after the last merge, so the minute has long passed and the modal session
        // alone holds everything back.
        activateAt(300);
        QCOMPARE(ensemble_->merges, merges + 1);
        QCOMPARE(reports, reported);
        app.endModalSession();
    }
};

QTEST_MAIN(TestCentralSave)
#include "tst_CentralSave.moc"
