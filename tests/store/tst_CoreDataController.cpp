// Built once the object graph is part of the tree; until then the executable runs no test of its own.
#include <QtTest>

#include "support/Db.h"
#include "support/TestFiles.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/plist/PropertyList.h"
#include "platform/zip/ZipArchive.h"
#include "store/CoreDataController.h"
#include "store/DatabaseArchive.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseMetadata.h"
#include "support/SeamGuard.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <plist/plist.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using test::Db;
using test::readFile;
using test::writeFile;

namespace {
// Fixes the moment to UTC, so a point in time built here means the same one on a machine in any
// time zone.
QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Works only after a successful load: before that the context pointer is null, and an empty list
// has no first record.
QString homeCurrency(CoreDataController& controller) {
    return Global::allInContext(*controller.managedObjectContext()).first()->homeCurrencyCode();
}

// The folder of the path has to exist, so callers first load a store or call
// createDatabaseFolderIfNeeded. QVERIFY leaves just this helper: after a failed write the test is
// marked as failed, but the caller runs on.
void writeVersion(const QString& path, qint64 version) {
    QVERIFY(PropertyList::writeXmlFile(QVariantMap{{DatabaseMetadata::kVersionKey, version}}, path));
}

// What a start may find at the store's place.
enum class Damage {
    EmptyFile,       // zero bytes
    NoRecords,       // the schema, but the process ended before the seeding was saved
    NotADatabase,    // text
    Truncated,       // a working store cut in half
    ForeignDatabase, // another application's SQLite file
    NewerSchema,     // written by a later version of the program
    TwoSettings,     // a second Global record
    Folder,          // a folder where the file should be
    Link,            // a link to a working store elsewhere
    DanglingLink,    // a link to nothing
    MetadataWithNul, // a working store beside a metadata file holding a NUL
};

// Every file, folder and link below a folder with its content or target, to see that nothing changed.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // The map is keyed by relative path and ordered, so two snapshots compare equal whatever order
    // the folder is read in.
    QMap<QString, QByteArray> found;
    // The System filter brings in links that point to nothing, which the other filters leave out.
    // Linked folders are listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        // The link test has to come first: isDir follows a link, so a link to a folder would
        // otherwise be recorded as a plain folder and its target lost.
        found[relative] = info.isSymLink() ? "link to " + info.symLinkTarget().toUtf8()
                          : info.isDir()   ? QByteArray("folder")
                                           : readFile(info.filePath());
    }
    return found;
}
} // namespace

// Lets Damage travel through addColumn and QFETCH. The macro specializes a Qt template and so must
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class TestCoreDataController : public QObject {
    Q_OBJECT

    std::optional<test::SeamGuard> seams_;
    // Holds everything a test writes below its paths. Assigning a new folder in init deletes the
    // one of the test before.
    std::unique_ptr<QTemporaryDir> root_;
    // Alerts in the order the controller raised them, recorded by the hook instead of being shown.
    QList<CoreDataController::Alert> alerts_;
    // Exit statuses the controller asked for. The hook records and returns, so the controller's
    // code after an exit request still runs in these tests, which a real exit would not allow.
    QList<int> exits_;
    int terminations_ = 0;

    // Asked anew on each call, because init gives the application another folder for each test.
    QString data() const { return CoreDataController::databaseFolderPath(); }
    QString metadataPath() const { return data() + "/DatabaseMetadata.plist"; }
    QString backups() const { return CoreDataController::documentsDirectoryPath() + "/Backups"; }

private slots:
    // QtTest calls this before each test function and before each row of a data-driven one, so no
    // row sees the files, alerts or counts of another.
    void init() {
        seams_.emplace();
        root_ = std::make_unique<QTemporaryDir>();
        // The folder lies one level down, in "share", so that a test can put another program's
        // folder beside it and see that it survives a reset.
        seams_->setApplicationFolder(root_->filePath("share/Tovalinder"));
        seams_->useDefaultsFile(root_->filePath("defaults.ini"));
        alerts_.clear();
        exits_.clear();
        terminations_ = 0;
        // The hooks stand in the order alert, exit, terminate. They capture this object and only
        // take notes, so a refusal can be checked without the test process ending.
        seams_->setStoreHooks({[this](const CoreDataController::Alert& alert) { alerts_.append(alert); },
                               [this](int status) { exits_.append(status); }, [this] { ++terminations_; }});
        // The clock stands at noon on 5 March 2024. Backup file names, the daily backup rule and
        // the once-a-day store check are all compared with this moment.
        seams_->setNow(utc(2024, 3, 5, 12));
    }
    // Runs after a failed row as well, so the guard is gone before init makes the next one.
    void cleanup() { seams_.reset(); }

    void aFreshStartCreatesSeedsAndSavesTheStore() {
        // Set before the controller exists: the next lines show that the constructor alone clears
        // it, before any store is loaded.
        UserDefaults::standard().setObject(true, "DLLastSyncSucceeded");
        CoreDataController controller;
        QVERIFY(!UserDefaults::standard().objectForKey("DLLastSyncSucceeded").isValid());
        // The status is 2 from construction until the store is loaded and 0 afterwards. At this
        // point the folder exists, but there is no store in it yet.
        QCOMPARE(controller.afterLoadStatus(), 2);
        QVERIFY(!CoreDataController::hasLocalContent());
        QVERIFY(QFileInfo(data()).isDir());
        // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so the mask
        // 0x0077 must leave nothing: the folder is open to its owner alone.
        QCOMPARE(QFile::permissions(data()) & 0x0077, QFile::Permissions());

        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(controller.afterLoadStatus(), 0);
        ObjectContext& context = *controller.managedObjectContext();
        QVERIFY(!context.hasChanges());
        // The expected count is read from the bundled list itself, so adding a currency to the
        // list does not break the test.
        QCOMPARE(Currency::countInContext(context),
                 CurrencyList::fromData(test::readFile(CurrencyList::bundledListPath()))->entries.size());
        QCOMPARE(homeCurrency(controller), QStringLiteral("USD"));
        QStringList names;
        for (CategoryDL* category : CategoryDL::allInContext(context)) {
            QVERIFY(category->isDefault());
            names.append(category->name());
        }
        // Sorted here so that the comparison does not depend on the order of the fetch.
        names.sort();
        QCOMPARE(names,
                 (QStringList{"Food", "Gas", "Home", "Income", "Other", "Shopping", "Transfer", "Travel"}));
        QCOMPARE(DatabaseMetadata::metadataWithPath(metadataPath()).dataCompatibilityVersion(),
                 std::optional<qint64>(6));
        QVERIFY(!controller.shouldTurnOnSyncForDucatel3AfterLaunch());

        // What was seeded is in the file, not only in the context.
        Db file(CoreDataController::storeURL());
        QCOMPARE(file.integer("SELECT count(*) FROM \"Category\""), 8);
    }

    void aSecondStartOpensTheStoreWithoutSeeding() {
        {
            // The inner block ends the first controller, and with it its hold on the store, before
            // the second one opens the same file.
            CoreDataController first;
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            CategoryDL* rent = CategoryDL::insertInContext(*first.managedObjectContext());
            rent->setName("Rent");
            QVERIFY(first.managedObjectContext()->save());
        }
        CoreDataController second;
        QVERIFY(CoreDataController::hasLocalContent());
        QCOMPARE(second.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        // Eight seeded categories and "Rent" make 9. A second seeding would show here as a higher
        // number, and below as a second Global record.
        QCOMPARE(CategoryDL::countInContext(*second.managedObjectContext()), 9);
        QCOMPARE(Global::countInContext(*second.managedObjectContext()), 1);
    }

    void theHomeCurrencyFollowsTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("home");
        QTest::newRow("Germany") << "de_DE"
                                 << "EUR";
        QTest::newRow("Japan") << "ja_JP"
                               << "JPY";
        // The C locale names no currency, so the fallback USD is expected.
        QTest::newRow("no currency") << "C"
                                     << "USD";
    }
    void theHomeCurrencyFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, home);
        // The default locale has to be set before loading, because the settings record with the
        // home currency is made while a new store is seeded.
        QLocale::setDefault(QLocale(locale));
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(homeCurrency(controller), home);
    }

    void theVersionGateRaisesOlderStores_data() {
        QTest::addColumn<qint64>("stored"); // 0: no metadata file
        QTest::addColumn<bool>("turnOnSync");
        // Sync is to be turned on only for stored versions 2 and 3. A missing file, version 1
        // without sync data, and versions 4 and 5 are raised to 6 without it.
        QTest::newRow("no metadata") << qint64(0) << false;
        QTest::newRow("1 without sync data") << qint64(1) << false;
        QTest::newRow("2") << qint64(2) << true;
        QTest::newRow("3") << qint64(3) << true;
        QTest::newRow("4") << qint64(4) << false;
        QTest::newRow("5") << qint64(5) << false;
    }
    void theVersionGateRaisesOlderStores() {
        QFETCH(qint64, stored);
        QFETCH(bool, turnOnSync);
        {
            CoreDataController first;
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        }
        // The first session left a metadata file with version 6. It has to go, or the row for a
        // missing file would test the current version instead.
        QFile::remove(metadataPath());
        if (stored)
            writeVersion(metadataPath(), stored);
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(controller.shouldTurnOnSyncForDucatel3AfterLaunch(), turnOnSync);
        QCOMPARE(DatabaseMetadata::metadataWithPath(metadataPath()).dataCompatibilityVersion(),
                 std::optional<qint64>(6));
    }

    void theCurrentVersionLeavesTheFileAlone() {
        CoreDataController::createDatabaseFolderIfNeeded();
        // The file is written as a binary property list, while the helpers here write XML. A
        // needless rewrite would thus show in the bytes even if it stored the same version 6.
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "DLMetadataDataCompatibilityVersionKey", plist_new_uint(6));
        char* raw = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &raw, &length);
        // QByteArray copies the bytes, so the buffer that libplist allocated can be freed right
        // after. Freeing the dictionary also frees the number node, which it took over when the
        // item was set.
        const QByteArray binary(raw, length);
        free(raw);
        plist_free(dict);
        writeFile(metadataPath(), binary);
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(readFile(metadataPath()), binary);
    }

    void aNewerVersionIsRefused() {
        // No controller has run yet, so the folder for the metadata file must be made first.
        CoreDataController::createDatabaseFolderIfNeeded();
        // Version 7 is one above the 6 this program writes, the smallest step that has to be
        // refused.
        writeVersion(metadataPath(), 7);
        const QByteArray before = readFile(metadataPath());
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::RefusedNewerVersion);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message,
                 QStringLiteral("Cannot open database with this version of Tovalinder."));
        QCOMPARE(alerts_.first().informativeText,
                 QStringLiteral("Please update to the latest version of Tovalinder via your software manager "
                                "and try again."));
        QCOMPARE(alerts_.first().buttons, QStringList{"Quit Tovalinder"});
        QCOMPARE(exits_, QList<int>{1});
        QCOMPARE(readFile(metadataPath()), before);
        // The version is checked before the store is touched: a refused start leaves no store file
        // and no context behind.
        QVERIFY(!CoreDataController::hasLocalContent());
        QCOMPARE(controller.managedObjectContext(), nullptr);
    }

    void aSecondCopyIsRefusedAndChangesNothing() {
        // Two pipes keep the processes in step: through "ready" the child reports that its store
        // is open, and through "release" the parent lets it end.
        int ready[2];
        int release[2];
        QCOMPARE(pipe(ready), 0);
        QCOMPARE(pipe(release), 0);
        // A real second process is used, so that the refusal is tested against a store held by
        // another process, as with two running copies.
        const pid_t other = fork();
        if (other == 0) {
            // The first copy: it opens the store and keeps running until told to stop.
            CoreDataController::setHooks({});
            CoreDataController first;
            const bool loaded = first.loadPersistentStores() == CoreDataController::LoadOutcome::Loaded;
            char byte = loaded ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release[0], &byte, 1);
            // _exit skips destructors and exit handlers. The child is a copy of the test process,
            // and a normal end could delete the temporary folder the parent still uses.
            _exit(0);
        }
        // The read blocks until the child has written its byte. Only a 'y' proves that the store
        // is open over there and the second start has something to run into.
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        QCOMPARE(byte, 'y');
        QFile::remove(metadataPath()); // a second copy must not write it again
        const QByteArray store = readFile(CoreDataController::storeURL());

        CoreDataController second;
        // The outcome is kept and compared only after the child has been released and reaped. A
        // failing QCOMPARE returns at once and would otherwise leave the child waiting on its
        // pipe.
        const CoreDataController::LoadOutcome outcome = second.loadPersistentStores();
        (void)!write(release[1], "x", 1);
        int status = 0;
        waitpid(other, &status, 0);

        QCOMPARE(outcome, CoreDataController::LoadOutcome::RefusedSecondCopy);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message, QStringLiteral("Another copy of Tovalinder is already running."));
        QVERIFY(alerts_.first().informativeText.startsWith("This copy will now quit."));
        QVERIFY(alerts_.first().buttons.isEmpty());
        // A second copy leaves through the terminate hook, whereas a newer version or an unusable
        // store ends through the exit hook with status 1.
        QCOMPARE(terminations_, 1);
        QVERIFY(!QFile::exists(metadataPath()));
        QCOMPARE(readFile(CoreDataController::storeURL()), store);
    }

    // Each start ends with a working store or with the refusal: the alert with the store's own reason,
    // the process ended with status 1, the files as they were and no metadata file written.
    void aDamagedStoreIsSetUpAgainOrRefused_data() {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("opens");
        // An empty file and a bare schema hold no records, so they are seeded like a new store.
        // Apart from these, only the row with the unreadable metadata file opens, since its store
        // is sound.
        QTest::newRow("empty file") << Damage::EmptyFile << true;
        QTest::newRow("schema without records") << Damage::NoRecords << true;
        QTest::newRow("not a database") << Damage::NotADatabase << false;
        QTest::newRow("truncated") << Damage::Truncated << false;
        QTest::newRow("foreign database") << Damage::ForeignDatabase << false;
        QTest::newRow("newer schema") << Damage::NewerSchema << false;
        QTest::newRow("two settings records") << Damage::TwoSettings << false;
        QTest::newRow("folder") << Damage::Folder << false;
        QTest::newRow("link") << Damage::Link << false;
        QTest::newRow("dangling link") << Damage::DanglingLink << false;
        QTest::newRow("metadata file with a NUL") << Damage::MetadataWithNul << true;
    }
    void aDamagedStoreIsSetUpAgainOrRefused() {
        QFETCH(Damage, damage);
        QFETCH(bool, opens);
        const QString store = CoreDataController::storeURL();
        const QString elsewhere = root_->filePath("elsewhere/Database.ducatelsql");
        // The controller ends with the lambda, so the store is closed before a case damages, moves
        // or links it.
        const auto makeWorkingStore = [&] {
            CoreDataController first;
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        };
        switch (damage) {
        case Damage::EmptyFile:
            writeFile(store, QByteArray());
            break;
        case Damage::NoRecords: {
            Error error;
            QVERIFY(PersistentStore::open(store, ModelSchema::dataModel(), &error));
            break;
        }
        case Damage::NotADatabase:
            writeFile(store, "Dear diary, today I moved my money.\n");
            break;
        case Damage::Truncated: {
            makeWorkingStore();
            QFile file(store);
            QVERIFY(file.resize(file.size() / 2));
            break;
        }
        case Damage::ForeignDatabase:
            // The temporary Db closes its connection at the end of the statement, so the snapshot
            // taken later sees the finished file.
            QVERIFY(Db(store).exec("CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('soup')"));
            break;
        case Damage::NewerSchema:
            makeWorkingStore();
            QVERIFY(Db(store).exec("PRAGMA user_version = 999"));
            break;
        case Damage::TwoSettings:
            makeWorkingStore();
            QVERIFY(Db(store).exec("INSERT INTO \"Global\" (\"homeCurrencyCode\") VALUES ('EUR')"));
            break;
        case Damage::Folder:
            QVERIFY(QDir().mkpath(store));
            // The file inside shows that the folder is neither removed nor emptied to make room
            // for a store.
            writeFile(store + "/inside", "kept");
            break;
        case Damage::Link:
            makeWorkingStore();
            QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
            // The store that was moved is a working one, so the link alone is the reason for the
            // refusal.
            QVERIFY(QFile::rename(store, elsewhere));
            QVERIFY(QFile::link(elsewhere, store));
            break;
        case Damage::DanglingLink:
            QVERIFY(QFile::link(elsewhere, store));
            break;
        case Damage::MetadataWithNul:
            makeWorkingStore();
            // The version 6 in front of the NUL is well formed. The NUL is added as a QByteArray
            // of length 1, because inside a string literal it would end the text there.
            writeFile(metadataPath(),
                      "<plist><dict><key>DLMetadataDataCompatibilityVersionKey</key><integer>6"
                      "</integer><key>x</key><string>" +
                          QByteArray(1, '\0') + "</string></dict></plist>");
            break;
        }
        // Taken before the controller is built and over the whole temporary folder, so a write by
        // the constructor, to the settings file or through a link would show as well.
        const QMap<QString, QByteArray> before = snapshot(root_->path());

        CoreDataController controller;
        const CoreDataController::LoadOutcome outcome = controller.loadPersistentStores();
        if (opens) {
            QCOMPARE(outcome, CoreDataController::LoadOutcome::Loaded);
            QVERIFY(alerts_.isEmpty());
            QVERIFY(exits_.isEmpty());
            ObjectContext& context = *controller.managedObjectContext();
            // One settings record and 8 categories are right for both kinds of row: a store
            // without records is seeded once, and a working one is not seeded a second time.
            QCOMPARE(Global::countInContext(context), 1);
            QCOMPARE(CategoryDL::countInContext(context), 8);
            QCOMPARE(DatabaseMetadata::metadataWithPath(metadataPath()).dataCompatibilityVersion(),
                     std::optional<qint64>(6));
            return;
        }
        QCOMPARE(outcome, CoreDataController::LoadOutcome::RefusedStore);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message, CoreDataController::kCannotOpenStoreMessage);
        QVERIFY(!alerts_.first().informativeText.isEmpty());
        QCOMPARE(alerts_.first().buttons, QStringList{"Quit Tovalinder"});
        QCOMPARE(exits_, QList<int>{1});
        QCOMPARE(controller.managedObjectContext(), nullptr);
        QCOMPARE(snapshot(root_->path()), before);
    }

    // After a clean end the store opens without reading every page; the check off the main thread, begun
    // after opening or before it (while the start goes on), finds a damaged page and refuses the store as
    // opening would have, and not before the store is in use. A check that passed spares the later starts
    // of the same day, of the same store: the first start of the next day checks again, and so does the
    // open after an unclean end.
    void aDamagedPageFoundAfterOpeningRefusesTheStore_data() {
        QTest::addColumn<bool>("begunBeforeOpening");
        QTest::addColumn<QDateTime>("passedCheck"); // of the sound store, before the damage; null: none
        QTest::addColumn<bool>("anotherStore");     // the check passed on another store
        QTest::addColumn<bool>("uncleanEnd");
        QTest::addColumn<bool>("refused");
        const QDateTime now = utc(2024, 3, 5, 12);
        QTest::newRow("begun after opening") << false << QDateTime() << false << false << true;
        QTest::newRow("begun before opening") << true << QDateTime() << false << false << true;
        // 3600 seconds before noon is 11:00 on the same day, so the earlier check still counts and
        // the damage goes unnoticed in this session.
        QTest::newRow("checked earlier that day") << true << now.addSecs(-3600) << false << false << false;
        QTest::newRow("checked earlier that day, begun after opening")
            << false << now.addSecs(-3600) << false << false << false;
        // One day back is noon on 4 March. The calendar day differs, so the store is checked
        // again.
        QTest::newRow("checked the day before") << true << now.addDays(-1) << false << false << true;
        QTest::newRow("another store checked that day")
            << true << now.addSecs(-3600) << true << false << true;
        // The check of 11:00 would have spared this start, but after an unclean end the open
        // itself reads the pages and refuses.
        QTest::newRow("checked that day, then an unclean end")
            << true << now.addSecs(-3600) << false << true << true;
    }
    void aDamagedPageFoundAfterOpeningRefusesTheStore() {
        QFETCH(bool, begunBeforeOpening);
        QFETCH(QDateTime, passedCheck);
        QFETCH(bool, anotherStore);
        QFETCH(bool, uncleanEnd);
        QFETCH(bool, refused);
        const QString store = CoreDataController::storeURL();
        const QDateTime now = Clock::now();
        // Sessions on the sound store (or on another one, removed afterwards), the last one checked.
        for (const bool checked : {false, true}) {
            // The first round creates the store, the second opens it again. Only the second is
            // checked, and only in rows that ask for a passed check.
            CoreDataController first;
            // The clock goes back before loading, so that the check is recorded for the day the
            // row names.
            if (checked && passedCheck.isValid())
                seams_->setNow(passedCheck);
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            if (checked && passedCheck.isValid()) {
                first.checkStoreInBackground();
                // The check runs off the main thread. The key it writes to the settings is the
                // sign that it has passed, so the loop must not go on before it is there.
                QTRY_VERIFY(
                    !UserDefaults::standard().stringForKey(CoreDataController::kStoreCheckedKey).isEmpty());
            }
            seams_->setNow(now);
        }
        // A new store takes the place of the checked one under the same path. The recorded check
        // must not count for it, so remembering the path alone would not be enough.
        if (anotherStore) {
            QVERIFY(QFile::remove(store));
            CoreDataController replacing;
            QCOMPARE(replacing.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        }
        QVERIFY(alerts_.isEmpty());
        // Makes sure of the starting point: only after a clean end does opening skip the full
        // read, which is what the rows without an unclean end rely on.
        QVERIFY(PersistentStore::lastSessionEndedCleanly(store));
        // The page is damaged after the recorded check, with no controller open, so that only a
        // later check or a full read can find it.
        QVERIFY(test::damageFirstPageOf(store, QStringLiteral("Transaction_title")));
        // A journal file beside the store, even an empty one, is taken as the mark of a session
        // that did not end cleanly.
        if (uncleanEnd)
            writeFile(store + "-journal", QByteArray());

        CoreDataController controller;
        if (begunBeforeOpening) {
            controller.beginCheckingStore();
            // Lets the worker finish and delivers whatever it posted to the main thread. Nothing
            // may be reported yet: the finding has to wait until the store is open.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QVERIFY(alerts_.isEmpty());
            QVERIFY(exits_.isEmpty());
        }
        const CoreDataController::LoadOutcome outcome = controller.loadPersistentStores();
        if (uncleanEnd) {
            QCOMPARE(outcome, CoreDataController::LoadOutcome::RefusedStore);
        } else {
            QCOMPARE(outcome, CoreDataController::LoadOutcome::Loaded);
            QVERIFY(alerts_.isEmpty());
            // Called in both orders. If the check was begun before opening, this is the point from
            // which its finding may refuse the store.
            controller.checkStoreInBackground();
            if (!refused) {
                // Proving that nothing happens takes time: the worker is waited for, then the
                // event loop runs for 50 ms so that a wrongly posted refusal could still arrive.
                QThreadPool::globalInstance()->waitForDone();
                QTest::qWait(50);
                QVERIFY(alerts_.isEmpty());
                QVERIFY(exits_.isEmpty());
                return;
            }
            // The refusal comes through the event loop, so the exit status is polled instead of
            // compared at once.
            QTRY_COMPARE(exits_, QList<int>{1});
        }
        // Reached by rows refused while opening and by rows refused by the later check. Both must
        // end with the same alert.
        QVERIFY(refused);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message, CoreDataController::kCannotOpenStoreMessage);
        QVERIFY(alerts_.first().informativeText.contains(QStringLiteral("damaged")));
        QCOMPARE(alerts_.first().buttons, QStringList{"Quit Tovalinder"});
    }

    // A backup and an import that hang on a named pipe are killed part-way, as a crash would end them;
    // the next start removes what they left and nothing else.
    void whatAKilledImportOrBackupLeftIsRemovedAtTheNextStart() {
        {
            CoreDataController first;
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        }
        const QString app = CoreDataController::applicationSupportFolderPath();
        // A named pipe without a writer blocks whoever opens it for reading. This one lies in the
        // data folder and stops the backup there; the other takes the place of the archive and
        // stops the import.
        const QString stuck = data() + "/stuck";
        const QString incoming = root_->filePath("incoming.zip");
        QVERIFY(QDir().mkpath(backups()));
        QCOMPARE(mkfifo(QFile::encodeName(stuck).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(incoming).constData(), 0600), 0);
        // Each job runs in its own child, so that it can be killed without taking the test along,
        // and its process number ends up in the names of its leftovers.
        const pid_t backup = fork();
        if (backup == 0) {
            DatabaseBackup::archiveDataFolder(data(), CoreDataController::kStoreFileName,
                                              backups() + "/Ducatel_2024-03-05_12-00-00.zip");
            _exit(0);
        }
        const pid_t import = fork();
        if (import == 0) {
            DatabaseArchive::importDucatelArchiveFromZip(incoming);
            _exit(0);
        }
        const auto startingWith = [](const QString& folder, const QString& prefix) {
            return QDir(folder).entryList({prefix + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                              QDir::NoDotAndDotDot);
        };
        // Waits until both children have made their temporary files and folders; a kill before
        // that would leave nothing to remove.
        QTRY_COMPARE_WITH_TIMEOUT(startingWith(backups(), ".partial-").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(startingWith(app, ".import-").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(startingWith(app, ".backup-").size(), 1, 20000);
        for (pid_t child : {backup, import}) {
            // SIGKILL cannot be caught, so no cleanup code runs. The waitpid matters too: until it
            // is reaped, a killed child still counts as an existing process.
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        QFile::remove(stuck);
        // The backup had already copied the store when it stopped, so the next start has to remove
        // a folder with content, not just an empty one.
        QVERIFY(QFileInfo(app + "/" + startingWith(app, ".backup-").first() + "/Database.ducatelsql").size() >
                0);

        // Names of the same shape that are not leftovers of a process that ended.
        const QString running = QStringLiteral(".import-%1-AbCdEf").arg(getppid());
        // The name carries the number of the ended backup child and so looks like a true leftover,
        // but it is a link. Following it while deleting would empty a folder outside the
        // application's own.
        const QString deadLink = QStringLiteral(".backup-%1-LinkAA").arg(backup);
        QVERIFY(QDir().mkpath(app + "/" + running));
        QVERIFY(QDir().mkpath(app + "/.import-notes"));
        QVERIFY(QDir().mkpath(root_->filePath("outside")));
        writeFile(root_->filePath("outside/kept"), "another folder's");
        QVERIFY(QFile::link(root_->filePath("outside"), app + "/" + deadLink));
        writeFile(backups() + "/.partial-notes", "mine");

        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        // The link, the folder with a live process's number and the one with no number stay, and
        // the real leftovers are gone. The list is sorted by name, where digits come before the
        // "n" of "notes".
        QCOMPARE(startingWith(app, "."), (QStringList{deadLink, running, ".import-notes"}));
        QCOMPARE(startingWith(backups(), "."), QStringList{".partial-notes"});
        QVERIFY(QFile::exists(root_->filePath("outside/kept")));
        QVERIFY(QFile::exists(incoming));
    }

    void backupsFollowTheDailyRuleAndHoldTheSavedData() {
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        // Left unsaved on purpose: the backup has to save the context first, so the restored file
        // must hold 8 seeded categories and this one, 9 in all.
        CategoryDL* unsaved = CategoryDL::insertInContext(*controller.managedObjectContext());
        unsaved->setName("Saved by the backup");

        controller.performBackup();
        const QString first = "Ducatel_2024-03-05_12-00-00.zip";
        QCOMPARE(QDir(backups()).entryList(QDir::Files), QStringList{first});
        QCOMPARE(UserDefaults::standard().objectForKey("DLLastBackupTime").toDateTime(), utc(2024, 3, 5, 12));
        QVERIFY(!controller.managedObjectContext()->hasChanges());

        QDir().mkpath(root_->filePath("restored"));
        QVERIFY(ZipArchive::extractKnownFiles(QDir(backups()).filePath(first), root_->filePath("restored"),
                                              {"Database.ducatelsql", "DatabaseMetadata.plist"}));
        Db restored(root_->filePath("restored/Database.ducatelsql"));
        QCOMPARE(restored.integer("SELECT count(*) FROM \"Category\""), 9);

        // 11:59 on the next day is 23 hours and 59 minutes after the first backup, so none is
        // made. At 12:00 the full 24 hours have passed and a second one is.
        Clock::setFixedNow(utc(2024, 3, 6, 11, 59));
        controller.performBackup();
        QCOMPARE(QDir(backups()).entryList(QDir::Files).size(), 1);
        Clock::setFixedNow(utc(2024, 3, 6, 12, 0));
        controller.performBackup();
        QCOMPARE(QDir(backups()).entryList(QDir::Files),
                 (QStringList{first, "Ducatel_2024-03-06_12-00-00.zip"}));
    }

    void aBackupKeepsTheNewestTwenty() {
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QDir().mkpath(backups());
        // With the new backup there are 25 dated files. Keeping the newest 20 removes 1 to 5
        // February and leaves 6 to 24 February and the new one.
        for (int day = 1; day <= 24; ++day)
            writeFile(QDir(backups()).filePath(
                          QStringLiteral("Ducatel_2024-02-%1_09-00-00.zip").arg(day, 2, 10, QChar('0'))),
                      "old");
        // Has the prefix and the ending but no date, so it is neither counted among the twenty nor
        // deleted. That makes 21 files in the end.
        writeFile(QDir(backups()).filePath("Ducatel_notes.zip"), "mine");
        QVERIFY(controller.createDatabaseBackup());
        const QStringList left = QDir(backups()).entryList(QDir::Files);
        QCOMPARE(left.size(), 21);
        QVERIFY(left.contains("Ducatel_notes.zip"));
        QVERIFY(left.contains("Ducatel_2024-03-05_12-00-00.zip"));
        QVERIFY(!left.contains("Ducatel_2024-02-05_09-00-00.zip"));
        QVERIFY(left.contains("Ducatel_2024-02-06_09-00-00.zip"));
    }

    void aFailedBackupWarnsAndTheProgramGoesOn() {
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        // A plain file in the place of the folder keeps the folder from being made, so the backup
        // has to fail.
        writeFile(backups(), "a file where the folder should be");
        // Besides hiding the warning, this makes the test fail if no such message is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: "));
        controller.backup();
        // The time is stored although the backup failed, so a failed try counts as the last one.
        QCOMPARE(UserDefaults::standard().objectForKey("DLLastBackupTime").toDateTime(), utc(2024, 3, 5, 12));
        QVERIFY(exits_.isEmpty());
    }

    void resetDeletesTheApplicationsFolderOnly() {
        {
            CoreDataController controller;
            QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            controller.backup();
            // A file in a subfolder shows that the whole application folder goes, not only the
            // database.
            writeFile(CoreDataController::applicationSupportFolderPath() + "/sync/record", "engine data");
            writeFile(root_->filePath("share/Other/keep.txt"), "another program's");
            controller.deleteDucatelDataAndICloud();
        }
        // The exit hook returned, so the checks run after the controller is gone and would also
        // see anything its destructor had written again.
        QCOMPARE(exits_, QList<int>{1});
        QVERIFY(!QFile::exists(CoreDataController::applicationSupportFolderPath()));
        // The backups lie outside the application folder and have to outlive the reset.
        QCOMPARE(QDir(backups()).entryList(QDir::Files).size(), 1);
        QVERIFY(QFile::exists(root_->filePath("share/Other/keep.txt")));
        QVERIFY(!CoreDataController::hasLocalContent());
    }

    void theDumpWritesEveryRecordByItsLabel() {
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        const QString path = root_->filePath("dump.txt");
        QVERIFY(controller.dumpDataBaseAt(path));
        const QString text = QString::fromUtf8(readFile(path));
        QVERIFY(text.contains("Currency/EUR/\n\tcode: EUR\n\tname: Euro\n"));
        QVERIFY(text.contains("\nGlobal/\n"));
        QVERIFY(text.contains("\thomeCurrencyCode: USD\n"));
        // A relation that is not set is written as "(null)" instead of being left out.
        QVERIFY(text.contains("\tgroup: (null)/\n"));
        QVERIFY(!text.contains("\ttransactions:"));

        // The dump stays in the application's own folder, readable by the user alone; a file of the same
        // name is never written over.
        QVERIFY(controller.dumpDatabase());
        const QStringList written = QDir(CoreDataController::dumpFolderPath()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        // Three characters out of 36 give 46,656 names, so a name can come up twice. That is why a
        // file already there must be refused, as the last line checks.
        QVERIFY(QRegularExpression("^[a-z0-9]{3}\\.txt$").match(written.first()).hasMatch());
        const QString dump = QDir(CoreDataController::dumpFolderPath()).filePath(written.first());
        // The mask names the nine owner, group and other bits. Qt also reports separate User bits
        // for the current user's own rights, which would spoil a plain comparison.
        QCOMPARE(QFile::permissions(dump) &
                     (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(CoreDataController::dumpFolderPath().startsWith(
            CoreDataController::applicationSupportFolderPath()));
        QVERIFY(!controller.dumpDataBaseAt(dump));
    }
};

// A QCoreApplication without a GUI is enough: the event loop is needed for the background check,
// and alerts go to the hook, so no display has to be there.
QTEST_GUILESS_MAIN(TestCoreDataController)
#include "tst_CoreDataController.moc"
