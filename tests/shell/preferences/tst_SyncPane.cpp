// The iCloud pane over folder sync, through the main window's Preferences item, with a second computer
// that shares the folder: its states (no folder, off, on, merging, failed), the folder chosen before
// sync goes on, the confirmations, switching off during a merge, the advanced section and its removal of
// the copy, and the Advanced pane's refresh.

#include "PreferencesFixture.h"

#include "model/CategoryDL.h"
#include "platform/data/ObjectContext.h"
#include "shell/JoiningStatusBar.h"
#include "shell/WebAddresses.h"
#include "shell/preferences/AdvancedController.h"
#include "shell/preferences/CloudDataSection.h"
#include "shell/preferences/iCloudController.h"
#include "widgets/FileDialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

#include <sqlite3.h>

using namespace shelltest;
using namespace prefstest;

namespace {

// The "invalid" top-level domain is reserved and does not resolve, so a link that slipped past the
// test's seams would reach no real site.
const QString kWebSite = QStringLiteral("https://maker.example.invalid");

// Work done on another computer that shares the folder: its own application folder and settings, while
// the profile's are set aside.
template <typename Work> void onTheOtherComputer(Profile& profile, Work work) {
    // These overrides hold for the whole process, so the two computers take turns. The other one
    // has its own database and settings under "other", which stay between calls, and shares just
    // the "shared" folder with the profile.
    CoreDataController::setApplicationSupportFolderPathForTesting(profile.folder("other/app"));
    UserDefaults::useFileForTesting(profile.folder("other/defaults.ini"));
    UserDefaults::standard().setObject(profile.folder("shared"), CoreDataController::kSyncFolderKey);
    {
        // The inner scope destroys this controller before the profile's paths come back, so it
        // does its work and its closing on its own files.
        CoreDataController other;
        QCOMPARE(other.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        work(other);
        // A merge may still run after the work's own completion; it has to end before the
        // controller goes.
        QTRY_VERIFY_WITH_TIMEOUT(!other.isSyncing(), 20000);
    }
    // Puts the profile's own folder and settings back in force.
    profile.use();
}

// Takes a member function, so that turning sync on and merging once can share the wait. The
// operation reports through its callback, and the event loop runs here until that comes.
void waitFor(CoreDataController& controller,
             void (CoreDataController::*operation)(const std::function<void(std::optional<Error>)>&)) {
    // Kept apart from the error, because an empty error is what success looks like, and also what
    // there is before the callback has run.
    bool done = false;
    std::optional<Error> failure;
    (controller.*operation)([&](std::optional<Error> error) {
        failure = error;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(failure, std::nullopt);
}

// The other computer puts its copy into the shared folder, with a category of its own.
void publishCopy(Profile& profile) {
    // The folder has to be there before sync is turned on against it.
    QDir().mkpath(profile.folder("shared"));
    onTheOtherComputer(profile, [](CoreDataController& other) {
        CategoryDL::insertInContext(*other.managedObjectContext())->setName(QStringLiteral("Rent"));
        // Saved before sync is turned on, so that "Rent" is part of the copy that goes to the
        // folder.
        QVERIFY(other.managedObjectContext()->save());
        waitFor(other, &CoreDataController::turnOniCloudWithCompletion);
    });
}

// The other computer adds a category and sends it to the folder.
void publishChange(Profile& profile, const QString& name) {
    // Builds on publishCopy(): the other computer's settings file already has sync turned on, so a
    // plain merge is enough to send the new category.
    onTheOtherComputer(profile, [&](CoreDataController& other) {
        CategoryDL::insertInContext(*other.managedObjectContext())->setName(name);
        QVERIFY(other.managedObjectContext()->save());
        waitFor(other, &CoreDataController::syncWithCompletion);
    });
}

// Holds the store's write lock from a connection of its own, as another program would.
class WriteLock {
public:
    explicit WriteLock(const QString& path) {
        // Opened without the create flag, so a wrong path gives no lock instead of a new empty
        // database. held() tells the test which it was.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
        // write, and the merge could slip in before it.
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { release(); }
    bool held() const { return held_; }
    // May be called before the destructor, which calls it again: the second call finds held_ false
    // and db_ null and does nothing. The two are tested apart because a connection can exist
    // without the lock. Nothing was written, so a rollback is enough to let go.
    void release() {
        if (held_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

QString text(QTextBrowser* view) {
    return view->toPlainText();
}

// The bar shows half of the merge done.
bool halfway(const QProgressBar* bar) {
    // Measured from the minimum, so it holds for ranges that do not start at zero: from 10 to 110,
    // half is the value 60, as 60 - 10 equals 100 / 2.
    return bar->value() - bar->minimum() == (bar->maximum() - bar->minimum()) / 2;
}

// A section that refreshes asks the folder again within a tick: its label, cleared, is written again.
bool refreshes(CloudDataSection* section) {
    // With the text gone, a non-empty label can only come from an answer that arrived afterwards.
    section->label()->clear();
    return QTest::qWaitFor([section] { return !section->label()->text().isEmpty(); });
}
// Sections that do not: an answer already on its way comes first, then the cleared labels stay so for
// longer than a tick.
bool noneRefreshes(const QList<CloudDataSection*>& sections) {
    // The first wait lets an answer already on its way land before the labels are cleared. The
    // second is one and a half intervals, so a timer still running would fire within it. With an
    // interval of 1000 ms that makes waits of 1000 and 1500 ms.
    QTest::qWait(CloudDataSection::kRefreshIntervalMs);
    for (CloudDataSection* section : sections)
        section->label()->clear();
    QTest::qWait(CloudDataSection::kRefreshIntervalMs * 3 / 2);
    return std::all_of(sections.begin(), sections.end(),
                       [](CloudDataSection* section) { return section->label()->text().isEmpty(); });
}

} // namespace

// One object runs all the test functions, so each test starts with launch() and cleanup() takes
// everything down again. The other computer is no member: it exists just within
// onTheOtherComputer().
class tst_SyncPane : public QObject {
    Q_OBJECT

    std::unique_ptr<Profile> profile_;
    std::unique_ptr<InstalledPanes> panes_;
    PreferencesWindow* window_ = nullptr;
    iCloudController* pane_ = nullptr;
    QList<FileDialogRequest> folderRequests_;
    // Read when the folder dialog is asked for, not when the answerer is installed, so a test can
    // set it after launch().
    QString folderAnswer_;

    CoreDataController& store() const { return profile_->app().coreDataController(); }
    // sharedCopy puts the other computer's data into the folder; folderChosen makes the folder
    // known to this computer's settings. They are independent: with the first alone, the data is
    // there but this computer does not know where.
    void launch(bool sharedCopy, bool folderChosen) {
        profile_ = std::make_unique<Profile>();
        panes_ = std::make_unique<InstalledPanes>();
        profile_->seams.setFileDialogAnswerer([this](const FileDialogRequest& request) {
            folderRequests_.append(request);
            return folderAnswer_;
        });
        UserDefaults::standard().setObject(kWebSite, WebAddresses::kServerKey);
        UserDefaults::standard().setObject("help@maker.example.invalid", WebAddresses::kSupportMailKey);
        // Comes before the profile's own start, since the other computer borrows the process-wide
        // folders and settings.
        if (sharedCopy)
            publishCopy(*profile_);
        if (folderChosen)
            UserDefaults::standard().setObject(profile_->folder("shared"),
                                               CoreDataController::kSyncFolderKey);
        profile_->launch();
        // What the welcome window offers may depend on what it finds, so the button is picked
        // after the check has ended.
        QTRY_VERIFY(!profile_->welcome().isCheckingiCloud());
        // The new database, whichever first-run choices there are.
        QTest::mouseClick(profile_->visibleButtons().last(), Qt::LeftButton);
        QTRY_VERIFY(profile_->mainWindowShown());
        QTRY_VERIFY(!store().isSyncing());
        // Alerts from the start are dropped, so that the tests count their own from zero.
        profile_->alerts.clear();
    }
    void openPane() {
        // The member of the same name hides the fixture's function, hence the namespace.
        pane_ = prefstest::openPane<iCloudController>(profile_->window(), PreferencesWindow::kICloudPane,
                                                      window_);
        QVERIFY(pane_);
    }
    void clickAction() { QTest::mouseClick(pane_->actionButton(), Qt::LeftButton); }
    void turnOnThroughThePane() {
        // Needs a folder already chosen; without one the same click asks for a folder first.
        clickAction();
        // Sync being on is not the end of it: the pane gives its button back when it is done. A
        // merge can follow, and is waited for next.
        QTRY_VERIFY_WITH_TIMEOUT(store().iCloudIsOn() && pane_->actionButton()->isEnabled(), 20000);
        QTRY_VERIFY(!store().isSyncing());
        profile_->alerts.clear();
    }
    QStringList alertMessages() const {
        QStringList messages;
        for (const AlertRequest& alert : profile_->alerts)
            messages.append(alert.messageText);
        return messages;
    }

private slots:
    void cleanup() {
        // The pane's window goes before the application whose store it shows.
        panes_.reset();
        profile_.reset();
        window_ = nullptr;
        pane_ = nullptr;
        // Recorded requests would otherwise count in the next test.
        folderRequests_.clear();
        folderAnswer_.clear();
    }

    void thePaneShowsTheStateOfSync_data() {
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<bool>("turnOn");
        QTest::addColumn<QString>("failure");  // stored after the last merge
        QTest::addColumn<bool>("merging");     // a merge runs while the pane is looked at
        QTest::addColumn<bool>("neverMerged"); // no merge has succeeded yet
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("texts"); // in the main text
        QTest::addColumn<QString>("advanced");
        QTest::addColumn<bool>("folderCanChange");
        const QString advert = "Tovalinder for phones is available in your phone's app store.";
        // The shared copy exists in this row too, but without a chosen folder the advanced section
        // cannot tell of it.
        QTest::newRow("no folder") << false << false << "" << false << false << "iCloud is Off"
                                   << "Turn iCloud On" << QStringList{iCloudController::kOffText, advert}
                                   << "No shared folder chosen" << true;
        // Sync is off, yet the advanced section reports the other computer's data, as it looks at
        // the folder and not at whether this computer syncs.
        QTest::newRow("off") << true << false << "" << false << false << "iCloud is Off"
                             << "Turn iCloud On" << QStringList{iCloudController::kOffText, advert}
                             << "There is data on iCloud" << true;
        QTest::newRow("on") << true << true << "" << false << false << "iCloud is On"
                            << "Turn iCloud Off"
                            << QStringList{"Last Synced: Today, ", "Take Tovalinder to go. " + advert}
                            << "There is data on iCloud" << false;
        QTest::newRow("merging") << true << true << "" << true << false << "iCloud is On"
                                 << "Turn iCloud Off" << QStringList{"Syncing...", advert}
                                 << "There is data on iCloud" << false;
        // A failure is shown beside the time of the last good merge, not in its place.
        QTest::newRow("failed") << true << true << "The shared folder cannot be reached." << false << false
                                << "iCloud is On"
                                << "Turn iCloud Off"
                                << QStringList{"Last Synced: Today, ", "The shared folder cannot be reached.",
                                               "Contact Support"}
                                << "There is data on iCloud" << false;
        QTest::newRow("merging the first time")
            << true << true << "" << true << true << "iCloud is On"
            << "Turn iCloud Off" << QStringList{iCloudController::kFirstMerge} << "There is data on iCloud"
            << false;
    }
    void thePaneShowsTheStateOfSync() {
        QFETCH(bool, folderChosen);
        QFETCH(bool, turnOn);
        QFETCH(QString, failure);
        QFETCH(bool, merging);
        QFETCH(bool, neverMerged);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(QStringList, texts);
        QFETCH(QString, advanced);
        QFETCH(bool, folderCanChange);
        launch(true, folderChosen);
        openPane();
        if (turnOn)
            turnOnThroughThePane();
        if (!failure.isEmpty()) {
            // The failure is written straight into the settings, and the notification makes the
            // pane read them again; no merge has to fail for it.
            UserDefaults::standard().setObject(failure, CoreDataController::kLastSyncFailureDescriptionKey);
            NotificationCenter::defaultCenter().post(CoreDataController::kSyncStatusChangedNotification);
        }
        // Removed before the merge below starts, so that this merge counts as the first.
        if (neverMerged)
            UserDefaults::standard().removeObjectForKey(CoreDataController::kLastSuccessfulSyncTimeKey);
        // Declared outside the block, because the lock has to last through all the checks up to
        // the release at the end.
        std::unique_ptr<WriteLock> lock;
        if (merging) {
            // A change from the other computer waits to be written while another program holds the store.
            publishChange(*profile_, "Garden Supplies");
            lock = std::make_unique<WriteLock>(CoreDataController::storeURL());
            // Without the lock the merge could finish before the pane is looked at.
            QVERIFY(lock->held());
            store().syncWithCompletion({});
            QTRY_VERIFY(store().isSyncing());
            // Progress shows only while a merge runs.
            NotificationCenter::defaultCenter().post(CoreDataController::kSyncProgressNotification, nullptr,
                                                     {{CoreDataController::kSyncProgressFractionKey, 0.5}});
            QVERIFY(halfway(pane_->progressView()));
        }
        QCOMPARE(pane_->iCloudStatusLabel()->text(), status);
        QCOMPARE(pane_->actionButton()->text(), button);
        for (const QString& part : texts)
            QVERIFY2(text(pane_->mainTextView()).contains(part), qPrintable(text(pane_->mainTextView())));
        // The first merge's wait is all the text says.
        if (neverMerged && merging)
            QCOMPARE(text(pane_->mainTextView()), iCloudController::kFirstMerge);
        QCOMPARE(pane_->progressView()->isVisible(), merging);
        QCOMPARE(pane_->view()->findChild<QPushButton*>("chooseFolderButton")->isEnabled(), folderCanChange);
        // The tooltip carries the whole path in canonical form, with links resolved, so the
        // expected path is resolved the same way; a temporary folder may lie behind a link.
        QCOMPARE(pane_->view()->findChild<QLabel*>("folderPathLabel")->toolTip(),
                 folderChosen ? QFileInfo(profile_->folder("shared")).canonicalFilePath() : QString());
        if (!folderChosen)
            QCOMPARE(pane_->view()->findChild<QLabel*>("folderPathLabel")->text(),
                     iCloudController::kNoFolder);
        QTest::mouseClick(pane_->advancedDisclosureButton(), Qt::LeftButton);
        // The folder's answer arrives later than the click, hence the wait.
        QTRY_COMPARE(pane_->resetDataLabel()->text(), advanced);
        // Removing the copy depends on a chosen folder, not on sync being on: the "off" row
        // expects the button enabled.
        QCOMPARE(pane_->resetDataButton()->isEnabled(), folderChosen);
        QVERIFY(profile_->alerts.isEmpty());
        // The row's name becomes part of the picture's name, with hyphens for spaces: "merging the
        // first time" gives "sync-pane-merging-the-first-time".
        screenshot(window_,
                   QStringLiteral("sync-pane-%1").arg(QString(QTest::currentDataTag()).replace(' ', '-')));

        if (merging) {
            // With the lock gone the held merge completes, and the text changes to the time of a
            // success, also in the row where none had succeeded before.
            lock->release();
            QTRY_VERIFY_WITH_TIMEOUT(!store().isSyncing(), 20000);
            QTRY_VERIFY(text(pane_->mainTextView()).contains("Last Synced: Today, "));
            QVERIFY(!pane_->progressView()->isVisible());
        } else {
            // The same notification as above, now without a merge: the bar must not take the
            // value.
            NotificationCenter::defaultCenter().post(CoreDataController::kSyncProgressNotification, nullptr,
                                                     {{CoreDataController::kSyncProgressFractionKey, 0.5}});
            QVERIFY(!halfway(pane_->progressView()));
        }
    }

    // A kill during the first join leaves sync on with part of the other computer's data and no merge
    // that succeeded: the next start says so in the window and in the pane until a merge completes.
    void aJoinCutShortIsShownUntilItCompletes() {
        launch(true, true);
        openPane();
        turnOnThroughThePane();
        auto* line = profile_->window()->findChild<JoiningStatusBar*>();
        QVERIFY(line);
        QVERIFY(!line->isVisible());

        // The pointers are dropped and the window torn down before the application ends; they
        // would otherwise outlast what they point to.
        window_ = nullptr;
        pane_ = nullptr;
        panes_.reset();
        profile_->end();
        panes_ = std::make_unique<InstalledPanes>();
        // Sync on without a time of success is how the settings look after a join that was cut
        // short. It is made between the two runs, when no application is there to write the time
        // again.
        UserDefaults::standard().removeObjectForKey(CoreDataController::kLastSuccessfulSyncTimeKey);
        UserDefaults::standard().synchronize();
        // The folder is away at this start, so that the join cannot finish yet.
        const QString shared = profile_->folder("shared");
        QVERIFY(QDir().rename(shared, shared + "-away"));
        profile_->launch();
        QTRY_VERIFY(profile_->mainWindowShown());
        // The missing folder does not switch sync off; the setting outlasts the restart.
        QVERIFY(store().iCloudIsOn());
        // Looked up again, since the restart made a new main window with a line of its own.
        line = profile_->window()->findChild<JoiningStatusBar*>();
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->label()->text(), JoiningStatusBar::kText);
        QVERIFY(line->label()->isVisible());
        // With the folder away this merge cannot succeed, yet it comes to an end.
        store().syncWithCompletion({});
        QTRY_VERIFY_WITH_TIMEOUT(!store().isSyncing(), 20000);
        QVERIFY(line->isVisible()); // a merge that failed finishes nothing
        // The tour a later start shows goes first, as a person closes it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != profile_->window())
                top->close();
        openPane();
        QVERIFY(pane_);
        // No merge runs at this moment. The unfinished join alone keeps the progress on show.
        QVERIFY(pane_->progressView()->isVisible());
        QVERIFY2(text(pane_->mainTextView()).contains(iCloudController::kJoinUnfinished),
                 qPrintable(text(pane_->mainTextView())));
        screenshot(profile_->window(), "main-window-joining");
        screenshot(window_, "sync-pane-join-unfinished");

        // While the join goes on, the line shows how far it got; once it completes, both say so.
        QVERIFY(QDir().rename(shared + "-away", shared));
        // The folder is back in its place, so this merge can complete the join.
        store().syncWithCompletion({});
        NotificationCenter::defaultCenter().post(CoreDataController::kSyncProgressNotification, nullptr,
                                                 {{CoreDataController::kSyncProgressFractionKey, 0.5}});
        // The merge may be over already, and then progress is no longer shown; the value is
        // checked just while it runs.
        if (store().isSyncing())
            QCOMPARE(line->progressBar()->value(), line->progressBar()->maximum() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(!store().isSyncing(), 20000);
        QTRY_VERIFY(!line->isVisible());
        // The recorded time is what ends the unfinished state, in the line as well as in the pane.
        QVERIFY(store().lastSuccessfulSyncTime());
        QVERIFY(!pane_->progressView()->isVisible());
        QVERIFY(text(pane_->mainTextView()).contains("Last Synced: Today, "));
    }

    void turningOnWithoutAFolderAsksForOneFirst_data() {
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<int>("confirmAnswer"); // 0: "Turn iCloud On", 1: "Cancel"
        QTest::addColumn<bool>("on");
        QTest::newRow("a folder, then confirmed") << true << 0 << true;
        QTest::newRow("a folder, then cancelled") << true << 1 << false;
        // The answer is not used in this row: without a folder the confirmation does not come up.
        QTest::newRow("no folder chosen") << false << 0 << false;
    }
    void turningOnWithoutAFolderAsksForOneFirst() {
        QFETCH(bool, chooses);
        QFETCH(int, confirmAnswer);
        QFETCH(bool, on);
        launch(true, false);
        openPane();
        folderAnswer_ = chooses ? profile_->folder("shared") : QString();
        // The answer is the index of the button in the alert, 0 being the first.
        profile_->answer = [&](const AlertRequest&) { return confirmAnswer; };
        clickAction();
        // Not waited for: the dialog and the alert are answered by the test's seams while the
        // click is being handled.
        QCOMPARE(folderRequests_.size(), 1);
        QCOMPARE(folderRequests_.first().kind, FileDialogRequest::Kind::Folder);
        QCOMPARE(alertMessages(), chooses ? QStringList{"Turning on iCloud"} : QStringList{});
        if (chooses) {
            QCOMPARE(profile_->alerts.first().buttons, (QStringList{"Turn iCloud On", "Cancel"}));
            // Holds for the cancelled row too: the folder is kept although sync was not turned on,
            // which is why the second click below goes straight to the confirmation.
            QCOMPARE(UserDefaults::standard().stringForKey(CoreDataController::kSyncFolderKey),
                     QFileInfo(profile_->folder("shared")).canonicalFilePath());
        }
        if (on) {
            QTRY_VERIFY_WITH_TIMEOUT(store().iCloudIsOn() && pane_->actionButton()->isEnabled(), 20000);
            QTRY_VERIFY(!store().isSyncing());
            // The other computer's category came in.
            QTRY_VERIFY(CategoryDL::findByName("Rent", *profile_->app().managedObjectContext()));
            QCOMPARE(pane_->iCloudStatusLabel()->text(), QString("iCloud is On"));
            QVERIFY(refreshes(pane_->view()->findChild<CloudDataSection*>()));
        } else {
            // A short wait gives a turn-on that was wrongly started the time to show.
            QTest::qWait(50);
            QVERIFY(!store().iCloudIsOn());
            QCOMPARE(pane_->iCloudStatusLabel()->text(), QString("iCloud is Off"));
        }
        // Once a folder is known the next turn on goes straight to the confirmation.
        folderRequests_.clear();
        if (chooses && !on) {
            clickAction();
            QVERIFY(folderRequests_.isEmpty());
        }
    }

    void aFailureToTurnOnIsToldAndThePaneRefreshed() {
        launch(false, true);
        openPane();
        // The folder goes away before sync is turned on.
        QVERIFY(QDir(profile_->folder("shared")).removeRecursively());
        clickAction();
        // The button comes back after a failure as well, so it marks the end of the attempt.
        QTRY_VERIFY_WITH_TIMEOUT(pane_->actionButton()->isEnabled(), 20000);
        // The confirmation comes first, then the failure; the list keeps the order in which they
        // were shown.
        QCOMPARE(alertMessages(), (QStringList{"Turning on iCloud", "Could not turn on iCloud."}));
        QCOMPARE(profile_->alerts.last().informativeText,
                 QString("Make sure you are connected to the internet and the shared folder is chosen in "
                         "Preferences."));
        QVERIFY(!store().iCloudIsOn());
        QCOMPARE(pane_->iCloudStatusLabel()->text(), QString("iCloud is Off"));
        QVERIFY(!pane_->progressView()->isVisible());
    }

    void turningOffAsksAndDetaches_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("duringAMerge");
        QTest::addColumn<bool>("off");
        QTest::newRow("cancelled") << 1 << false << false;
        QTest::newRow("confirmed") << 0 << false << true;
        QTest::newRow("confirmed during a merge") << 0 << true << true;
    }
    void turningOffAsksAndDetaches() {
        QFETCH(int, answer);
        QFETCH(bool, duringAMerge);
        QFETCH(bool, off);
        launch(true, true);
        openPane();
        turnOnThroughThePane();
        profile_->alerts.clear();
        std::unique_ptr<WriteLock> lock;
        if (duringAMerge) {
            publishChange(*profile_, "Garden Supplies");
            // The lock stops the merge at its writing, so that switching off meets a merge that is
            // surely under way.
            lock = std::make_unique<WriteLock>(CoreDataController::storeURL());
            store().syncWithCompletion({});
            QTRY_VERIFY(store().isSyncing());
        }
        profile_->answer = [&](const AlertRequest&) { return answer; };
        clickAction();
        QCOMPARE(alertMessages(), QStringList{"Turning off iCloud"});
        QCOMPARE(profile_->alerts.first().informativeText,
                 QString("Changes you make on this computer will no longer appear on other devices."));
        if (duringAMerge) {
            // The button waits for the merge to be cancelled.
            QVERIFY(!pane_->actionButton()->isEnabled());
            // Released after the button was seen disabled: until then the merge cannot end, so the
            // check above does not depend on timing.
            lock->release();
        }
        if (off) {
            QTRY_VERIFY_WITH_TIMEOUT(!store().iCloudIsOn() && pane_->actionButton()->isEnabled(), 20000);
            QCOMPARE(pane_->iCloudStatusLabel()->text(), QString("iCloud is Off"));
            // With sync off the folder may be changed again.
            QVERIFY(pane_->view()->findChild<QPushButton*>("chooseFolderButton")->isEnabled());
        } else {
            QTest::qWait(50);
            QVERIFY(store().iCloudIsOn());
        }
        // The question is the one alert there is; a merge cancelled by switching off is not told
        // as a failure.
        QCOMPARE(profile_->alerts.size(), 1);
    }

    void removingTheCopyKeepsSyncAsItIs_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("advanced");
        QTest::newRow("cancelled") << 1 << "There is data on iCloud";
        QTest::newRow("confirmed") << 0 << "There is no data on iCloud";
    }
    void removingTheCopyKeepsSyncAsItIs() {
        QFETCH(int, answer);
        QFETCH(QString, advanced);
        launch(true, true);
        openPane();
        turnOnThroughThePane();
        QTest::mouseClick(pane_->advancedDisclosureButton(), Qt::LeftButton);
        // The label has to hold the folder's first answer before the removal, or a change could
        // not be told from a late answer.
        QTRY_COMPARE(pane_->resetDataLabel()->text(), QString("There is data on iCloud"));
        screenshot(window_, "sync-pane-advanced");
        profile_->alerts.clear();
        profile_->answer = [&](const AlertRequest&) { return answer; };
        QTest::mouseClick(pane_->resetDataButton(), Qt::LeftButton);
        QCOMPARE(alertMessages(), QStringList{"Are you sure you want to delete all data stored on iCloud?"});
        QCOMPARE(profile_->alerts.first().buttons, (QStringList{"Reset iCloud Data", "Cancel"}));
        // In the cancelled row the label already reads so and this passes at once; in the
        // confirmed row it waits until the folder is asked again.
        QTRY_COMPARE_WITH_TIMEOUT(pane_->resetDataLabel()->text(), advanced, 5000);
        // Removing the copy leaves this computer's sync switched on.
        QCOMPARE(pane_->iCloudStatusLabel()->text(), QString("iCloud is On"));
        QCOMPARE(profile_->alerts.size(), 1);
    }

    void theAdvancedSectionFoldsByItsHeight() {
        launch(false, false);
        openPane();
        QWidget* view = pane_->view();
        // The view's size hint is compared, not the window's height, so the result does not depend
        // on a window manager.
        const int collapsed = view->sizeHint().height();
        QTest::mouseClick(pane_->advancedDisclosureButton(), Qt::LeftButton);
        QVERIFY(pane_->advancedTogglePane()->isVisible());
        // Unfolding adds exactly the section's height: a view of 300 and a section of 120 would
        // give 420, and folding goes back to 300.
        QCOMPARE(view->sizeHint().height(), collapsed + iCloudController::kAdvancedHeight);
        QTest::mouseClick(pane_->advancedDisclosureButton(), Qt::LeftButton);
        QVERIFY(!pane_->advancedTogglePane()->isVisible());
        QCOMPARE(view->sizeHint().height(), collapsed);
    }

    void theRefreshRunsOnlyWhileAPaneIsShown() {
        launch(true, true);
        openPane();
        CloudDataSection* ofPane = pane_->view()->findChild<CloudDataSection*>();
        QVERIFY(refreshes(ofPane));
        QVERIFY(showPane(window_, PreferencesWindow::kAdvancedPane));
        auto* advanced = paneOf<AdvancedController>(window_, PreferencesWindow::kAdvancedPane);
        CloudDataSection* ofAdvanced = advanced->view()->findChild<CloudDataSection*>();
        // Its pane is hidden behind the Advanced pane, so its refresh has to rest.
        QVERIFY(noneRefreshes({ofPane}));
        QVERIFY(refreshes(ofAdvanced));
        QTRY_COMPARE(advanced->label()->text(), QString("There is data on iCloud"));
        screenshot(window_, "advanced-pane");
        // Shown again while shown: it goes on refreshing.
        advanced->viewWillAppear();
        // A second appearance without a disappearance in between must not stop the refresh.
        QVERIFY(refreshes(ofAdvanced));
        window_->close();
        // Closing the window has to stop both, the pane shown last and the one hidden before.
        QVERIFY(noneRefreshes({ofAdvanced, ofPane}));
    }

    void aQuestionTheFolderHasNotAnsweredIsNotAskedAgain() {
        launch(true, true);
        openPane();
        turnOnThroughThePane();
        // A merge held up by another program keeps the folder's answer waiting behind it.
        publishChange(*profile_, "Garden Supplies");
        // Taken after the other computer's change is in the folder, so that the merge has
        // something to write and is held up by the lock.
        WriteLock lock(CoreDataController::storeURL());
        store().syncWithCompletion({});
        QTRY_VERIFY(store().isSyncing());
        CloudDataSection* section = pane_->view()->findChild<CloudDataSection*>();
        // Puts the question, whose answer cannot come before the merge lets go.
        section->setUIState();
        QTRY_VERIFY(section->isAsking());
        QTest::qWait(2500); // more than two ticks of the refresh
        // The question is still open after ticks that would have asked again.
        QVERIFY(section->isAsking());
        // Released by hand before the end of the scope, because the answer is awaited below.
        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(!section->isAsking(), 20000);
        QCOMPARE(section->label()->text(), QString("There is data on iCloud"));
    }

    void theLinksGoToTheDesktop() {
        launch(false, true);
        openPane();
        // The signal is sent directly, standing in for a click on a link in the text.
        emit pane_->mainTextView()->anchorClicked(QUrl(kWebSite + "/?source=mac"));
        emit pane_->mainTextView()->anchorClicked(QUrl("file:///etc/passwd"));
        // The web link reached the desktop and the file address did not: the list has to hold this
        // one entry.
        QCOMPARE(profile_->opened, QList<QUrl>{QUrl(kWebSite + "/?source=mac")});
        QVERIFY(pane_->mainTextView()->toHtml().contains("href=\"" + kWebSite + "/?source=mac\""));
        QCOMPARE(WebAddresses::supportMail(), QUrl("mailto:help@maker.example.invalid"));
    }
};

QTEST_MAIN(tst_SyncPane)
#include "tst_SyncPane.moc"
