// From process start to the main window: the first-run choice and what each choice opens, a returning
// user's start, the refusal of a newer store, the unlock window, and the earlier version's hand-over.

#include "ShellFixture.h"

#include "support/TestSupport.h"

#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "import/PartsTakeBack.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyListDownloader.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/plist/PropertyList.h"
#include "shell/EmptyView.h"
#include "shell/MainToolbar.h"
#include "shell/WelcomeWindow.h"
#include "shell/sidebar/SourceList.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseMetadata.h"
#include "support/LocalHttpServer.h"
#include "widgets/FileDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <future>

using namespace shelltest;

namespace {

// Keeps the order of the buttons, so a comparison with the expected captions checks which choice
// comes first as well as which choices there are.
QStringList titles(const QList<QPushButton*>& buttons) {
    QStringList result;
    for (const QPushButton* button : buttons)
        result.append(button->text());
    return result;
}

// Sorted by name, so the list does not depend on the order in which the context returns its
// categories.
QStringList categoryNames(ObjectContext& context) {
    QStringList names;
    for (CategoryDL* category : CategoryDL::allInContext(context))
        names.append(category->name());
    names.sort();
    return names;
}

// A store made elsewhere, with one category of its own, while the profile's folders are set aside.
template <typename Work> void onAnotherComputer(Profile& profile, const QString& name, Work work) {
    // Both settings are static and so hold for the whole process: until profile.use() below, store
    // paths and defaults belong to the other computer. Whatever the work writes to the defaults
    // therefore does not reach the profile's own.
    CoreDataController::setApplicationSupportFolderPathForTesting(profile.folder(name + "/app"));
    UserDefaults::useFileForTesting(profile.folder(name + "/defaults.ini"));
    {
        // The inner block ends the controller's life before profile.use() switches the folders
        // back, so it is not left open on a store whose paths no longer apply.
        CoreDataController other;
        QCOMPARE(other.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        CategoryDL* category = CategoryDL::insertInContext(*other.managedObjectContext());
        // "Rent" is the mark of this store. The tests look for it later to tell taken-over data
        // from a freshly seeded database, which has no category of that name.
        category->setName(QStringLiteral("Rent"));
        // Saved before the work runs, so that the category is in the store file when the work
        // turns sync on.
        QVERIFY(other.managedObjectContext()->save());
        work(other);
    }
    profile.use();
}

// Another computer that has put its copy into the shared folder.
void publishCopy(Profile& profile, const QString& shared) {
    onAnotherComputer(profile, "elsewhere", [&](CoreDataController& other) {
        // This goes into the other computer's defaults. The profile still has no shared folder
        // afterwards, and a test that wants one at launch has to set the key again itself.
        UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
        bool done = false;
        std::optional<Error> failure;
        // The completion writes to two locals by reference, so this function must not return
        // before it has run; the wait on "done" sees to that.
        other.turnOniCloudWithCompletion([&](std::optional<Error> error) {
            failure = error;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(failure, std::nullopt);
        // Sync being on does not mean that the work is over. The controller is destroyed as soon
        // as this lambda returns, so the wait lasts until nothing is being synced any more.
        QTRY_VERIFY_WITH_TIMEOUT(!other.isSyncing(), 20000);
    });
}

// A first launch on a computer whose shared folder holds another computer's copy; answers the folder.
QString launchOnAComputerWithoutData(Profile& profile) {
    const QString shared = profile.folder("shared");
    QDir().mkpath(shared);
    publishCopy(profile, shared);
    // Set after the copy is complete and before the launch, because the look into the shared
    // folder is part of the start.
    UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
    profile.launch();
    // A failing QTRY_VERIFY leaves its function with a bare return, which does not compile in one
    // that returns a QString. The lambda gives it a void function to leave; after a failure the
    // code here goes on and the failure stays recorded.
    [&] { QTRY_VERIFY(!profile.welcome().isCheckingiCloud()); }();
    return shared;
}

// The earlier version's answer: its database archive in a "ducatel3" address.
QString handOverAddress(Profile& profile) {
    QString archive;
    // No extra work is needed: the store with its "Rent" category is enough, and its controller is
    // gone before the folder is archived.
    onAnotherComputer(profile, "earlier", [&](CoreDataController&) {});
    // The call above has put the profile's folders back, so the application folder is pointed at
    // the earlier store once more; databaseFolderPath() then names the folder to archive.
    CoreDataController::setApplicationSupportFolderPathForTesting(profile.folder("earlier/app"));
    archive = profile.folder("earlier.zip");
    const bool written = DatabaseBackup::archiveDataFolder(CoreDataController::databaseFolderPath(),
                                                           CoreDataController::kStoreFileName, archive);
    // Comes before the check of the result, so both ways out leave the profile's own folders in
    // use.
    profile.use();
    if (!written)
        return QString();
    QFile file(archive);
    file.open(QIODevice::ReadOnly);
    // The whole archive travels inside the address as Base64 text, directly after the prefix. An
    // empty string, returned above when no archive was written, cannot be mistaken for such an
    // address.
    return WelcomeController::kFinishUpgradePrefix + QString::fromLatin1(file.readAll().toBase64());
}

// What a process killed in the middle of an import leaves: its first parts saved, its note still there.
void leaveAnUnfinishedImport(const QString& fileName) {
    // Opens the store file directly, without a controller, so it belongs between profile.end() and
    // the next launch, when no session has the store open.
    Error error;
    std::shared_ptr<PersistentStore> store =
        PersistentStore::open(CoreDataController::storeURL(), ModelSchema::dataModel(), &error);
    QVERIFY2(store, qPrintable(error.localizedDescription));
    std::unique_ptr<ObjectContext> context = store->newContext();
    Account* account = Account::insertInContext(*context);
    account->setName(QStringLiteral("Imported"));
    // The account is saved on its own before the journal is made, so the transactions below can
    // refer to an account that is already in the store.
    QVERIFY(context->save());
    ImportJournal journal(*context, fileName, PartsTakeBack());
    CommitInParts parts(*context, CommitInParts::Lock::ForTheCommit, 2);
    // The journal is declared before the parts and so outlives them, which matters because they
    // are given its address.
    parts.keepJournal(&journal);
    for (int i = 0; i < 4; ++i) {
        Transaction* transaction = Transaction::insertInContext(*context, Date::dateWithYear_DL(2022, 3, 1));
        transaction->setAmount(Decimal(-5));
        transaction->setAccount(account);
        // Reports one finished transaction at a time. After the fourth the function simply
        // returns, with no call that would finish the import; that is what stands for the killed
        // process.
        QVERIFY(parts.unitDone());
    }
}

// A later launch of the application, handing its addresses over. It runs beside the event loop, which the
// running copy needs in order to answer.
bool handOverFromALaterLaunch(const QString& socketPath, const QStringList& addresses) {
    // The worker builds its own SingleInstance and destroys it on its own thread. Capturing the
    // parameters by reference is sound because this function does not return before the worker is
    // done.
    std::future<bool> taken =
        std::async(std::launch::async, [&] { return SingleInstance(socketPath).handOver(addresses); });
    // Waits at most 5 ms at a time and then lets pending events run. Calling get() straight away
    // would block the thread that has to answer, and the worker would wait for an answer that
    // could not come.
    while (taken.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return taken.get();
}

// A keyring that answers a read only when told to, from the thread that asked, as a slow one would.
class LateKeyring : public PasswordStore {
public:
    // Shares ownership of the real store and passes calls on to it, so secrets written earlier
    // through that store are still found.
    explicit LateKeyring(std::shared_ptr<PasswordStore> held) : held_(std::move(held)) {}
    Result read(const QString& service, const QString& account) override {
        // Set before the wait, so a test can tell that a read has begun and is being held.
        asked_ = true;
        // Blocks the calling thread until answer() is called. A promise hands out its future once
        // and a second get_future() throws, so one LateKeyring serves a single read.
        answered_.get_future().wait();
        // The real store is read after the release, so the result is what it holds at the time of
        // the answer, not at the time of the question.
        return held_->read(service, account);
    }
    Result write(const QString& service, const QString& account, const QString& secret) override {
        // Writes and removals go through at once; the delay applies to reads alone.
        return held_->write(service, account, secret);
    }
    Result remove(const QString& service, const QString& account) override {
        return held_->remove(service, account);
    }
    bool asked() const { return asked_; }
    // Once; later calls change nothing.
    void answer() {
        // A promise throws when its value is set twice. The exchange lets the first caller through
        // and turns later ones away, so a test can answer in its body and again from a scope
        // guard.
        if (!answeredOnce_.exchange(true))
            answered_.set_value();
    }

private:
    std::shared_ptr<PasswordStore> held_;
    // Atomic because the reading thread sets it while the test's thread polls it through asked().
    std::atomic<bool> asked_ = false;
    std::atomic<bool> answeredOnce_ = false;
    std::promise<void> answered_;
};

} // namespace

// Each test builds its own Profile, which stands for one user's folders, defaults and recorded
// alerts and exits. Defaults, folders and replaced services that the start depends on are put in
// place before launch(). Later steps run in the event loop, so results are awaited with the QTRY
// macros; where something must not happen, a short fixed wait gives it the chance to show.
class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void aFirstRunSeedsTheStoreAndOpensTheMainWindow() {
        Profile profile;
        profile.launch();
        QVERIFY(profile.welcome().welcomeStarted());
        // The buttons are settled once the look for a shared copy has ended, so the test waits for
        // that before reading them.
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());
        QCOMPARE(titles(profile.visibleButtons()), QStringList{"Get Started"});
        QCOMPARE(profile.welcomeWindow()->additionalInfoLabel()->text(), QString());
        // Showing the choice must not create a store: until a button is pressed there is nothing
        // on disk that a next start would take for a returning user's data.
        QVERIFY(!CoreDataController::hasLocalContent());
        screenshot(profile.welcomeWindow(), "first-run-get-started");

        QTest::mouseClick(profile.visibleButton(0), Qt::LeftButton);
        QTRY_VERIFY(profile.mainWindowShown());
        QVERIFY(!profile.welcomeWindow()->isVisible());
        ObjectContext& context = *profile.app().managedObjectContext();
        QCOMPARE(CategoryDL::countInContext(context), 8);
        QVERIFY(Currency::countInContext(context) > 100);
        QCOMPARE(Global::countInContext(context), 1);
        // The seeded objects must be saved and not merely inserted, or they would be lost if the
        // first session ended here.
        QVERIFY(!context.hasChanges());
        for (const char* key :
             {"DLShouldShowBudgetHelp", "DLShouldShowInactiveTip", "_DLShowStickyDateOption"})
            QVERIFY2(UserDefaults::standard().boolForKey(key), key);
        QVERIFY(!UserDefaults::standard().boolForKey("DLShowBalanceColumn"));

        // No account yet: the empty view, and a toolbar with its first item only.
        QVERIFY(profile.app().isShowingEmptyView());
        EmptyView* empty = profile.window()->emptyView();
        QCOMPARE(empty->connectBanksTitle()->text(), QStringLiteral("Import from Quicken or other apps"));
        QCOMPARE(empty->connectBanksSubtitle()->text(),
                 QStringLiteral("Select File > Import > From App from the menu."));
        QCOMPARE(profile.window()->toolbar()->itemIdentifiers(), QStringList{MainToolbar::kTransactionSpace});
        QVERIFY(profile.exits.isEmpty());
        QVERIFY(profile.alerts.isEmpty());
        screenshot(profile.window(), "main-window-first-run");
    }

    void theLaunchFetchesTheCurrencyListOnceAndSavesNewRates() {
        LocalHttpServer server;
        // A rate of 999.5 yen to the dollar is far from any real one, so finding it in the store
        // shows that it came from this answer and not from the seeded currencies.
        server.setResponse(
            "/currencies.plist",
            {200,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>rates</key>"
             "<array><dict><key>code</key><string>USD</string><key>name</key><string>US Dollar</string>"
             "<key>rate</key><real>1</real></dict><dict><key>code</key><string>JPY</string><key>name</key>"
             "<string>Japanese Yen</string><key>rate</key><real>999.5</real></dict></array>"
             "<key>timestamp</key><date>2024-05-01T00:00:00Z</date></dict></plist>",
             "application/xml", false});
        // Declared after the server and so destroyed before it: the application is gone by the
        // time the server stops.
        Profile profile;
        // The address has to be in the defaults before the launch, since the launch is what starts
        // the download.
        UserDefaults::standard().setObject(server.baseUrl().toString(),
                                           CurrencyListDownloader::serverAddressKey);
        profile.launchAndGetStarted();
        ObjectContext& context = *profile.app().managedObjectContext();
        QTRY_COMPARE_WITH_TIMEOUT(Currency::withCode("JPY", context)->rate(), test::dec("999.5"), 20000);
        QTRY_VERIFY(!context.hasChanges()); // saved through the central save
        // Coming to the front again must not fetch the list a second time. The 100 ms that follow
        // give such a request time to arrive and be counted.
        profile.app().applicationDidBecomeActive();
        QTest::qWait(100);
        // The same server also takes the usage report.
        int listRequests = 0;
        for (const LocalHttpServer::Request& request : server.requests())
            listRequests += QUrl(request.target).path() == "/currencies.plist";
        QCOMPARE(listRequests, 1);
    }

    void theReviewPleadIsAmongTheLaunchNoticesOnce() {
        Profile profile;
        int pleas = 0;
        // The replacement counts the calls instead of showing anything, which makes "once" a
        // number that can be compared after each launch.
        ShellServices::shared().showReviewPlead = [&] { ++pleas; };
        UserDefaults::standard().setObject(true, "TLQualifyForReview");
        UserDefaults::standard().setObject("https://store.example.invalid/tovalinder", "TLReviewAddress");
        profile.launchAndGetStarted();
        QCOMPARE(pleas, 1);
        // This flag is what carries over to the next session. The qualifying flag set above is not
        // cleared by the test, so the second launch stays silent although the user still
        // qualifies.
        QVERIFY(UserDefaults::standard().boolForKey("TLHaveShownReviewPlead"));
        QVERIFY(UserDefaults::standard().boolForKey("TLShouldShowSidebarReviewLink"));
        profile.end();
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        QCOMPARE(pleas, 1);
    }

    void aSecondRunOpensTheStoreAtOnce() {
        Profile profile;
        profile.launchAndGetStarted();
        Account* account = Account::insertInContext(*profile.app().managedObjectContext());
        account->setName(QStringLiteral("Checking"));
        profile.app().save();
        // The first session is ended before the second begins, so the account can reach the second
        // one only through the store file.
        profile.end();

        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        QCOMPARE(profile.welcomeWindow(), nullptr); // no first-run window at all
        QVERIFY(!profile.welcome().welcomeStarted());
        QVERIFY(profile.app().coreDataController().isExistingUser());
        QCOMPARE(Account::countInContext(*profile.app().managedObjectContext()), 1);
        QAbstractItemModel* rows = profile.window()->sourceList()->model();
        // The search starts at the first top row and goes down into child rows, since accounts may
        // sit below a heading. One hit is enough to end it.
        QVERIFY(!rows->match(rows->index(0, 0), Qt::DisplayRole, QStringLiteral("Checking"), 1,
                             Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());
    }

    void aStoreOfANewerVersionIsRefusedWithItsMessage() {
        Profile profile;
        profile.launchAndGetStarted();
        profile.end();
        // Replaces the metadata between two sessions. Version 7 stands for one later than this
        // program can open; the store file itself is left as it was.
        QVERIFY(PropertyList::writeXmlFile(QVariantMap{{DatabaseMetadata::kVersionKey, 7}},
                                           DatabaseMetadata::defaultPath()));

        profile.launch();
        // The refusal ends with status 1, unlike a cancelled unlock window, which ends with 0. The
        // fixture records the status, so the test process lives on to check it.
        QTRY_COMPARE(profile.exits, QList<int>{1});
        QCOMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText,
                 QStringLiteral("Cannot open database with this version of Tovalinder."));
        QCOMPARE(profile.alerts[0].buttons, QStringList{"Quit Tovalinder"});
        QCOMPARE(profile.window(), nullptr);
        // The refusal must leave the metadata alone. If the version had been lowered, the next
        // start would open a store that it cannot read properly.
        QCOMPARE(DatabaseMetadata::defaultMetadata().dataCompatibilityVersion(), std::optional<qint64>(7));
    }

    void theChoiceFollowsTheProbe_data() {
        QTest::addColumn<QString>("sharedFolder"); // "", "empty" or "copy"
        QTest::addColumn<bool>("earlierVersionInstalled");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("newDatabaseTurnsSyncOn");
        QTest::newRow("no shared folder chosen") << "" << false << QStringList{"Get Started"} << "" << false;
        // The one row in which a new database turns sync on: a folder is chosen and no copy is in
        // it. With a copy present, as in the next row, the new database stays out of sync.
        QTest::newRow("no copy in the folder")
            << "empty" << false << QStringList{"Get Started"} << "" << true;
        QTest::newRow("a copy in the folder")
            << "copy" << false << QStringList{"Sync with iCloud", "Start with a new database"}
            << "iCloud data has been found." << false;
        QTest::newRow("the earlier version installed")
            << "" << true << QStringList{"Upgrade from Tovalinder 2", "Start with a new database"}
            << "Tovalinder 2 detected" << false;
        // With both present, the upgrade is not offered at all; the choice is the same as with the
        // copy alone.
        QTest::newRow("a copy wins over the earlier version")
            << "copy" << true << QStringList{"Sync with iCloud", "Start with a new database"}
            << "iCloud data has been found." << false;
    }
    void theChoiceFollowsTheProbe() {
        QFETCH(QString, sharedFolder);
        QFETCH(bool, earlierVersionInstalled);
        QFETCH(QStringList, buttons);
        QFETCH(QString, info);
        QFETCH(bool, newDatabaseTurnsSyncOn);
        Profile profile;
        const QString shared = profile.folder("shared");
        // An empty value leaves the key unset, "empty" makes the folder and sets the key, and
        // "copy" also has another computer publish into it.
        if (!sharedFolder.isEmpty()) {
            QDir().mkpath(shared);
            if (sharedFolder == "copy")
                publishCopy(profile, shared);
            UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
        }
        if (earlierVersionInstalled)
            profile.applicationForUpgrade = "ducatel2.desktop";

        profile.launch();
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());
        QCOMPARE(titles(profile.visibleButtons()), buttons);
        QCOMPARE(profile.welcomeWindow()->additionalInfoLabel()->text(), info);
        if (QTest::currentDataTag() == QByteArray("a copy in the folder"))
            screenshot(profile.welcomeWindow(), "first-run-copy-found");

        // The new database is always the last choice.
        QTest::mouseClick(profile.visibleButtons().last(), Qt::LeftButton);
        QTRY_VERIFY(profile.mainWindowShown());
        // Holds for the rows with a copy too: starting anew must not bring in any of the shared
        // data.
        QCOMPARE(categoryNames(*profile.app().managedObjectContext()).contains("Rent"), false);
        if (newDatabaseTurnsSyncOn) {
            QTRY_VERIFY_WITH_TIMEOUT(profile.app().coreDataController().iCloudIsOn(), 20000);
        } else {
            // Nothing announces that sync stays off, so the test allows some time in which it
            // could wrongly come on.
            QTest::qWait(100);
            QVERIFY(!profile.app().coreDataController().iCloudIsOn());
        }
    }

    void theUpgradeChoiceAsksTheEarlierVersionAndWaits() {
        Profile profile;
        profile.applicationForUpgrade = "ducatel2.desktop";
        profile.launch();
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());
        QTest::mouseClick(profile.visibleButton(0), Qt::LeftButton);
        // The click has to have asked for the address by the time it returns. The fixture records
        // it instead of opening another application.
        QCOMPARE(profile.opened, QList<QUrl>{QUrl("ducatel2://upgrade-to-ducatel3")});
        QVERIFY(profile.welcomeWindow()->isVisible());
        QCOMPARE(profile.welcomeWindow()->currentView(), profile.welcomeWindow()->normalSetupView());
        // Asking is not importing: the data would come later in an address of its own, so no store
        // may exist yet and the choice remains on screen.
        QVERIFY(!CoreDataController::hasLocalContent());
    }

    void aNewComputerLoadsTheSharedCopy() {
        Profile profile;
        launchOnAComputerWithoutData(profile);
        QCOMPARE(profile.visibleButton(0)->text(), QStringLiteral("Sync with iCloud"));

        QTest::mouseClick(profile.visibleButton(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(profile.mainWindowShown(), 20000);
        QVERIFY(categoryNames(*profile.app().managedObjectContext()).contains("Rent"));
        // Loading the copy also joins the sync, so later changes are shared without a further step
        // by the user.
        QVERIFY(profile.app().coreDataController().iCloudIsOn());
        QVERIFY(!profile.welcomeWindow()->isVisible());
    }

    // A second computer with nothing set yet: the first look finds nothing; the person names the shared
    // folder from the first-run window, which looks there as at start and then offers the copy. What is no
    // folder to write to is refused and the choice stays as it was.
    void aSecondComputerChoosesTheSharedFolderAtFirstRun() {
        Profile profile;
        const QString shared = profile.folder("shared");
        QDir().mkpath(shared);
        // The other computer's defaults received the folder, not this profile's. That is why the
        // first look below finds nothing although the copy is already there.
        publishCopy(profile, shared);
        // A file where a folder is asked for (the tests may run with the rights to write anywhere).
        const QString notAFolder = profile.folder("shared-file");
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString answer = notAFolder;
        QList<FileDialogRequest> asked;
        // The answerer refers to the local variable, so assigning to "answer" changes what the
        // next dialog returns without installing a new answerer.
        profile.seams.setFileDialogAnswerer([&](const FileDialogRequest& request) {
            asked.append(request);
            return answer;
        });
        profile.launch();
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());
        QCOMPARE(titles(profile.visibleButtons()), QStringList{"Get Started"});
        QPushButton* choose = profile.welcomeWindow()->findChild<QPushButton*>(
            QStringLiteral("chooseSharedFolderButton")); // under the choice while no copy was found
        QVERIFY(choose->isVisible());
        QCOMPARE(choose->text(), QStringLiteral("Choose the shared folder…"));
        screenshot(profile.welcomeWindow(), "first-run-choose-folder");

        QTest::mouseClick(choose, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, FileDialogRequest::Kind::Folder);
        // Checked without waiting: the dialog, the refusal and its alert all happen within the
        // click.
        QCOMPARE(profile.alerts.size(), 1);
        QCOMPARE(profile.alerts[0].messageText, QStringLiteral("This folder cannot be used for sync."));
        QVERIFY(!profile.welcome().isCheckingiCloud());
        QCOMPARE(profile.welcomeWindow()->currentView(), profile.welcomeWindow()->normalSetupView());
        // A refused folder must not be stored, or the next start would look for a copy in a place
        // that cannot hold one.
        QVERIFY(
            UserDefaults::standard().objectForKey(CoreDataController::kSyncFolderKey).toString().isEmpty());

        answer = shared;
        QTest::mouseClick(choose, Qt::LeftButton);
        // The setting holds the canonical path. Comparing with the plain one would fail wherever
        // the temporary folder is reached through a symbolic link.
        QCOMPARE(UserDefaults::standard().objectForKey(CoreDataController::kSyncFolderKey).toString(),
                 QFileInfo(shared).canonicalFilePath());
        // The click starts the new look but cannot finish it before the event loop runs again, so
        // both this state and the changed view can be seen here.
        QVERIFY(profile.welcome().isCheckingiCloud());
        QVERIFY(profile.welcomeWindow()->currentView() != profile.welcomeWindow()->normalSetupView());
        QTRY_VERIFY_WITH_TIMEOUT(!profile.welcome().isCheckingiCloud(), 20000);
        QCOMPARE(titles(profile.visibleButtons()),
                 (QStringList{"Sync with iCloud", "Start with a new database"}));
        QCOMPARE(profile.welcomeWindow()->additionalInfoLabel()->text(),
                 QStringLiteral("iCloud data has been found."));
        QVERIFY(!choose->isVisible());

        QTest::mouseClick(profile.visibleButton(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(profile.mainWindowShown(), 20000);
        QVERIFY(categoryNames(*profile.app().managedObjectContext()).contains("Rent"));
        QVERIFY(profile.app().coreDataController().iCloudIsOn());
    }

    void aFailedLoadOfTheSharedCopyReturnsToTheChoice() {
        Profile profile;
        const QString shared = launchOnAComputerWithoutData(profile);
        // The shared folder goes away between the probe and the choice.
        QVERIFY(QDir(shared).removeRecursively());

        QTest::mouseClick(profile.visibleButton(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(profile.alerts.size(), 1, 20000);
        QCOMPARE(profile.alerts[0].messageText, QStringLiteral("Your data could not be loaded from iCloud."));
        QVERIFY(!profile.alerts[0].informativeText.isEmpty());
        QVERIFY(profile.welcomeWindow()->isVisible());
        QCOMPARE(profile.welcomeWindow()->currentView(), profile.welcomeWindow()->normalSetupView());
        // The copy is still offered although its folder is gone: a failed load goes back to the
        // same choice, so the user can try again once the folder is reachable.
        QCOMPARE(titles(profile.visibleButtons()),
                 (QStringList{"Sync with iCloud", "Start with a new database"}));
        // A failed load must not leave a partial store behind, since the next start would open it
        // as the user's own.
        QVERIFY(!CoreDataController::hasLocalContent());
        QVERIFY(!profile.app().appIsRunning());

        // The other choice still works.
        QTest::mouseClick(profile.visibleButton(1), Qt::LeftButton);
        QTRY_VERIFY(profile.mainWindowShown());
        QVERIFY(profile.exits.isEmpty());
    }

    void aPasswordShowsTheUnlockWindowFirst_data() {
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("the right password") << true;
        QTest::newRow("cancelled") << false;
    }
    void aPasswordShowsTheUnlockWindowFirst() {
        QFETCH(bool, unlocked);
        Profile profile;
        profile.launchAndGetStarted();
        // The password is set while the first session is open, so that the second launch finds it
        // already in place.
        QCOMPARE(Global::setPassword("secret"), std::nullopt);
        profile.end();
        std::function<void(bool)> finish;
        // Keeps the completion instead of showing a window. The start is then held until the test
        // calls it with true for unlocked or false for cancelled.
        ShellServices::shared().showUnlockWindow = [&](std::function<void(bool)> finished) {
            finish = finished;
        };

        profile.launch();
        QTRY_VERIFY(finish);
        // A main window or first-run window that did not wait for the unlocking would have time to
        // appear here and fail the checks below.
        QTest::qWait(50);
        QCOMPARE(profile.window(), nullptr);
        QCOMPARE(profile.welcomeWindow(), nullptr);
        finish(unlocked);
        if (unlocked) {
            QTRY_VERIFY(profile.mainWindowShown());
            QVERIFY(profile.exits.isEmpty());
        } else {
            // Cancelling is the user's own decision and no error, hence status 0, and no main
            // window is made on the way out.
            QCOMPARE(profile.exits, QList<int>{0});
            QCOMPARE(profile.window(), nullptr);
        }
    }

    // The keyring answers while the start goes on: nothing is shown before its answer, and the unlock
    // window comes first whenever it tells of a password, also one the record of its last answer missed.
    void nothingShowsBeforeALateKeyringAnswer_data() {
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<bool>("recordKept"); // the record of the keyring's last answer
        QTest::addColumn<bool>("importLeft"); // an import the last session did not live to end
        QTest::newRow("no password") << false << true << false;
        QTest::newRow("a password") << true << true << false;
        QTest::newRow("a password the record missed") << true << false << false;
        QTest::newRow("an import left, no password") << false << true << true;
        QTest::newRow("an import left, a password the record missed") << true << false << true;
    }
    void nothingShowsBeforeALateKeyringAnswer() {
        QFETCH(bool, passwordSet);
        QFETCH(bool, recordKept);
        QFETCH(bool, importLeft);
        Profile profile;
        profile.launchAndGetStarted();
        if (passwordSet)
            QCOMPARE(Global::setPassword("secret"), std::nullopt);
        profile.end();
        // Done after end() and before the launch, while no session has the store open.
        if (importLeft)
            leaveAnUnfinishedImport(QStringLiteral("statement.ofx"));
        if (!recordKept)
            UserDefaults::standard().removeObjectForKey(ApplicationPassword::passwordIsSetKey);
        // Put in place after the first session, whose own reads must not be held up. It wraps the
        // profile's store, so a password set above is still found.
        auto late = std::make_shared<LateKeyring>(profile.passwords_);
        profile.seams.setPasswordStore(late);
        // Declared after the profile and so run before the profile is destroyed: a thread still
        // held in read() is let go before what it depends on disappears.
        const auto answerAtTheEnd = qScopeGuard([&] { late->answer(); }); // a failed check frees the thread
        std::function<void(bool)> finish;
        ShellServices::shared().showUnlockWindow = [&](std::function<void(bool)> finished) {
            finish = finished;
        };

        profile.launch();
        // From here to answer() the keyring has been asked and has not replied, so the checks in
        // between cover exactly that interval.
        QTRY_VERIFY(late->asked());
        QTest::qWait(100);
        QVERIFY(!finish);
        QVERIFY(!profile.mainWindowShown());
        // The main window may already have been built by now; what counts is that it is not
        // visible.
        QVERIFY(!profile.window() || !profile.window()->isVisible());
        QCOMPARE(profile.welcomeWindow(), nullptr);
        QVERIFY(profile.alerts.isEmpty());
        late->answer();
        if (passwordSet) {
            QTRY_VERIFY(finish);
            QTest::qWait(50);
            QVERIFY(!profile.window() || !profile.window()->isVisible());
            // The store was opened before the answer: what it holds is told only once the person is in.
            QVERIFY(profile.alerts.isEmpty());
            finish(true);
        }
        QTRY_VERIFY(profile.mainWindowShown());
        // The complete list of alerts is compared, so a notice told twice, or an extra one, fails
        // as well as one left out.
        QStringList told;
        for (const AlertRequest& alert : profile.alerts)
            told.append(alert.messageText);
        QCOMPARE(told,
                 importLeft
                     ? QStringList{"The import of statement.ofx was interrupted; nothing of it was kept."}
                     : QStringList{});
        QVERIFY(profile.exits.isEmpty());
        // The interrupted import and the held start must not leave the sidebar without a
        // selection: the list opens on all accounts.
        QCOMPARE(profile.app().window()->sourceList()->selectedSourceListItem().kind,
                 SidebarItem::Kind::AllAccounts);
    }

    void theEarlierVersionsDataIsTakenOnlyWhenConfirmed_data() {
        QTest::addColumn<QString>("address"); // "good" stands for the earlier version's own
        QTest::addColumn<int>("answer");      // the confirmation's button
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("imported");
        QTest::newRow("confirmed") << "good" << 0 << QStringList{"Import the data of Tovalinder 2?"} << true;
        QTest::newRow("cancelled") << "good" << 1 << QStringList{"Import the data of Tovalinder 2?"} << false;
        QTest::newRow("another address")
            << "ducatel3://open/Database.ducatelsql" << 0 << QStringList{} << false;
        QTest::newRow("the prefix not at the start")
            << "ducatel3://x/ducatel3://finish-upgrade-to-ducatel3/AAAA" << 0 << QStringList{} << false;
        // Two alerts in this order show that the question comes before the archive is opened: the
        // user agrees first, and the failure is found afterwards.
        QTest::newRow("an unusable archive")
            << "ducatel3://finish-upgrade-to-ducatel3/bm90IGEgemlw" << 0
            << QStringList{"Import the data of Tovalinder 2?", "Import failed"} << false;
    }
    void theEarlierVersionsDataIsTakenOnlyWhenConfirmed() {
        QFETCH(QString, address);
        QFETCH(int, answer);
        QFETCH(QStringList, alerts);
        QFETCH(bool, imported);
        Profile profile;
        if (address == "good")
            address = handOverAddress(profile);
        // Guards against a failed archive, for which handOverAddress() returns an empty string;
        // without it the later checks would fail for an unrelated reason.
        QVERIFY(!address.isEmpty());
        profile.applicationForUpgrade = "ducatel2.desktop";
        // The row's answer applies to alerts that offer a choice. One with a single button, such
        // as a failure notice, gets 0, since 1 would name a button it does not have.
        profile.answer = [answer](const AlertRequest& request) {
            return request.buttons.size() > 1 ? answer : 0;
        };
        profile.launch();
        QTRY_VERIFY(!profile.welcome().isCheckingiCloud());

        // True for every row, refused addresses included: the hand-over reports that the running
        // copy took the message, not that it acted on the address.
        QVERIFY(handOverFromALaterLaunch(profile.socketPath(), {address}));
        QTest::qWait(50);
        QStringList shown;
        for (const AlertRequest& alert : profile.alerts)
            shown.append(alert.messageText);
        QCOMPARE(shown, alerts);
        if (imported) {
            QTRY_VERIFY(profile.mainWindowShown());
            QVERIFY(categoryNames(*profile.app().managedObjectContext()).contains("Rent"));
        } else {
            // Whether cancelled, ignored or failed, the attempt leaves no store, so the first-run
            // choice stays open.
            QVERIFY(!CoreDataController::hasLocalContent());
            QVERIFY(profile.welcomeWindow()->isVisible());
            QCOMPARE(profile.welcomeWindow()->currentView(), profile.welcomeWindow()->normalSetupView());
        }
    }

    void theHandOverOnTheCommandLineOfAFirstLaunchIsTakenToo() {
        Profile profile;
        const QString address = handOverAddress(profile);
        // Passed as a launch argument instead of through the socket. The main window then opens
        // without a click on any first-run button.
        profile.launch({address});
        QTRY_VERIFY(profile.mainWindowShown());
        // The single alert is the confirmation; a failure would have added a second one.
        QCOMPARE(profile.alerts.size(), 1);
        QVERIFY(categoryNames(*profile.app().managedObjectContext()).contains("Rent"));
    }

    void aHandOverOverAnExistingDatabaseFailsWithoutAsking() {
        Profile profile;
        // Made before the launch because building the address switches the process-wide folders
        // for a while, which must not happen under a running session.
        const QString address = handOverAddress(profile);
        profile.launchAndGetStarted();
        QVERIFY(handOverFromALaterLaunch(profile.socketPath(), {address}));
        QTRY_COMPARE(profile.alerts.size(), 1);
        // The only alert is the failure itself. With a database already there the import cannot go
        // ahead, so no confirmation comes first.
        QCOMPARE(profile.alerts[0].messageText, QStringLiteral("Import failed"));
        // The existing database must come through unchanged, with nothing of the handed-over one
        // mixed in.
        QVERIFY(!categoryNames(*profile.app().managedObjectContext()).contains("Rent"));
        QVERIFY(profile.mainWindowShown());
    }
};

// Supplies main() with an application object and runs the private slots. The generated file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestStartUp)
#include "tst_StartUp.moc"
