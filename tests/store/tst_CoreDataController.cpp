// Built once the object graph is part of the tree; until then the executable runs no test of its own.
#include <QtTest>

#include "support/Db.h"
#include "support/TestFiles.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "model/Global.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/plist/PropertyList.h"
#include "platform/zip/ZipArchive.h"
#include "store/CoreDataController.h"
#include "store/DatabaseMetadata.h"
#include "support/SeamGuard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <plist/plist.h>

#include <sys/wait.h>
#include <unistd.h>

using test::Db;
using test::readFile;
using test::writeFile;

namespace {
QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

QString homeCurrency(CoreDataController& controller) {
    return Global::allInContext(*controller.managedObjectContext()).first()->homeCurrencyCode();
}

void writeVersion(const QString& path, qint64 version) {
    QVERIFY(PropertyList::writeXmlFile(QVariantMap{{DatabaseMetadata::kVersionKey, version}}, path));
}
} // namespace

class TestCoreDataController : public QObject {
    Q_OBJECT

    std::optional<test::SeamGuard> seams_;
    std::unique_ptr<QTemporaryDir> root_;
    QList<CoreDataController::Alert> alerts_;
    QList<int> exits_;
    int terminations_ = 0;

    QString data() const { return CoreDataController::databaseFolderPath(); }
    QString metadataPath() const { return data() + "/DatabaseMetadata.plist"; }
    QString backups() const { return CoreDataController::documentsDirectoryPath() + "/Backups"; }

private slots:
    void init() {
        seams_.emplace();
        root_ = std::make_unique<QTemporaryDir>();
        seams_->setApplicationFolder(root_->filePath("share/Tovalinder"));
        seams_->useDefaultsFile(root_->filePath("defaults.ini"));
        alerts_.clear();
        exits_.clear();
        terminations_ = 0;
        seams_->setStoreHooks({[this](const CoreDataController::Alert& alert) { alerts_.append(alert); },
                               [this](int status) { exits_.append(status); }, [this] { ++terminations_; }});
        seams_->setNow(utc(2024, 3, 5, 12));
    }
    void cleanup() { seams_.reset(); }

    void aFreshStartCreatesSeedsAndSavesTheStore() {
        UserDefaults::standard().setObject(true, "DLLastSyncSucceeded");
        CoreDataController controller;
        QVERIFY(!UserDefaults::standard().hasStoredValue("DLLastSyncSucceeded"));
        QCOMPARE(controller.afterLoadStatus(), 2);
        QVERIFY(!CoreDataController::hasLocalContent());
        QVERIFY(QFileInfo(data()).isDir());
        QCOMPARE(QFile::permissions(data()) & 0x0077, QFile::Permissions());

        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(controller.afterLoadStatus(), 0);
        ObjectContext& context = *controller.managedObjectContext();
        QVERIFY(!context.hasChanges());
        QCOMPARE(Currency::countInContext(context),
                 CurrencyList::fromData(CurrencyList::bundledListData())->entries.size());
        QCOMPARE(homeCurrency(controller), QStringLiteral("USD"));
        QStringList names;
        for (CategoryDL* category : CategoryDL::allInContext(context)) {
            QVERIFY(category->isDefault());
            names.append(category->name());
        }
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
            CoreDataController first;
            QCOMPARE(first.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            CategoryDL* rent = CategoryDL::insertInContext(*first.managedObjectContext());
            rent->setName("Rent");
            QVERIFY(first.managedObjectContext()->save());
        }
        CoreDataController second;
        QVERIFY(CoreDataController::hasLocalContent());
        QCOMPARE(second.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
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
        QTest::newRow("no currency") << "C"
                                     << "USD";
    }
    void theHomeCurrencyFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, home);
        QLocale::setDefault(QLocale(locale));
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(homeCurrency(controller), home);
    }

    void theVersionGateRaisesOlderStores_data() {
        QTest::addColumn<qint64>("stored"); // 0: no metadata file
        QTest::addColumn<bool>("turnOnSync");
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
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "DLMetadataDataCompatibilityVersionKey", plist_new_uint(6));
        char* raw = nullptr;
        uint32_t length = 0;
        plist_to_bin(dict, &raw, &length);
        const QByteArray binary(raw, length);
        free(raw);
        plist_free(dict);
        writeFile(metadataPath(), binary);
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QCOMPARE(readFile(metadataPath()), binary);
    }

    void aNewerVersionIsRefused() {
        CoreDataController::createDatabaseFolderIfNeeded();
        writeVersion(metadataPath(), 7);
        const QByteArray before = readFile(metadataPath());
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::RefusedNewerVersion);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message,
                 QStringLiteral("Cannot open database with this version of Tovalinder."));
        QCOMPARE(
            alerts_.first().informativeText,
            QStringLiteral(
                "Please update to the latest version of Tovalinder via the Mac App Store and try again."));
        QCOMPARE(alerts_.first().buttons, QStringList{"Quit Tovalinder"});
        QCOMPARE(exits_, QList<int>{1});
        QCOMPARE(readFile(metadataPath()), before);
        QVERIFY(!CoreDataController::hasLocalContent());
        QCOMPARE(controller.managedObjectContext(), nullptr);
    }

    void aSecondCopyIsRefusedAndChangesNothing() {
        int ready[2];
        int release[2];
        QCOMPARE(pipe(ready), 0);
        QCOMPARE(pipe(release), 0);
        const pid_t other = fork();
        if (other == 0) {
            // The first copy: it opens the store and keeps running until told to stop.
            CoreDataController::setHooks({});
            CoreDataController first;
            const bool loaded = first.loadPersistentStores() == CoreDataController::LoadOutcome::Loaded;
            char byte = loaded ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        QCOMPARE(byte, 'y');
        QFile::remove(metadataPath()); // a second copy must not write it again
        const QByteArray store = readFile(CoreDataController::storeURL());

        CoreDataController second;
        const CoreDataController::LoadOutcome outcome = second.loadPersistentStores();
        (void)!write(release[1], "x", 1);
        int status = 0;
        waitpid(other, &status, 0);

        QCOMPARE(outcome, CoreDataController::LoadOutcome::RefusedSecondCopy);
        QCOMPARE(alerts_.size(), 1);
        QCOMPARE(alerts_.first().message, QStringLiteral("Another copy of Tovalinder is already running."));
        QVERIFY(alerts_.first().informativeText.startsWith("This copy will now quit."));
        QVERIFY(alerts_.first().buttons.isEmpty());
        QCOMPARE(terminations_, 1);
        QVERIFY(!QFile::exists(metadataPath()));
        QCOMPARE(readFile(CoreDataController::storeURL()), store);
    }

    void backupsFollowTheDailyRuleAndHoldTheSavedData() {
        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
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
        for (int day = 1; day <= 24; ++day)
            writeFile(QDir(backups()).filePath(
                          QStringLiteral("Ducatel_2024-02-%1_09-00-00.zip").arg(day, 2, 10, QChar('0'))),
                      "old");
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
        writeFile(backups(), "a file where the folder should be");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: "));
        controller.backup();
        QCOMPARE(UserDefaults::standard().objectForKey("DLLastBackupTime").toDateTime(), utc(2024, 3, 5, 12));
        QVERIFY(exits_.isEmpty());
    }

    void resetDeletesTheApplicationsFolderOnly() {
        {
            CoreDataController controller;
            QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            controller.backup();
            writeFile(CoreDataController::applicationSupportFolderPath() + "/sync/record", "engine data");
            writeFile(root_->filePath("share/Other/keep.txt"), "another program's");
            controller.deleteDucatelDataAndICloud();
        }
        QCOMPARE(exits_, QList<int>{1});
        QVERIFY(!QFile::exists(CoreDataController::applicationSupportFolderPath()));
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
        QVERIFY(text.contains("\tgroup: (null)/\n"));
        QVERIFY(!text.contains("\ttransactions:"));

        CoreDataController::setUbiquityContainerPath(root_->filePath("container"));
        QVERIFY(controller.dumpDatabase());
        const QStringList written = QDir(root_->filePath("container/Documents")).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(QRegularExpression("^[a-z0-9]{3}\\.txt$").match(written.first()).hasMatch());
        CoreDataController::setUbiquityContainerPath(QString());
    }
};

QTEST_GUILESS_MAIN(TestCoreDataController)
#include "tst_CoreDataController.moc"
