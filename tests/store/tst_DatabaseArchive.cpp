/*
 * Drives DatabaseArchive through import, refusal and deletion against folders that live only as
 * long as one case. One good store and one good archive are made up front by the backup code and
 * then only read, while bad archives are written entry by entry with minizip. A case judges an
 * import by its return value and by a listing of the files left on disk, so staged leftovers fail
 * it too. The application folder has to be redirected before the data folder is asked for, since
 * the import takes no destination argument.
 */
#include "support/Db.h"
#include "support/TestFiles.h"

#include "platform/zip/ZipArchive.h"
#include "store/CoreDataController.h"
#include "store/DatabaseArchive.h"
#include "store/DatabaseBackup.h"
#include "support/SeamGuard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>

using test::Db;
using test::declareSize;
using test::filesBelow;
using test::makeWalDatabase;
using test::readFile;
using test::writeFile;

namespace {

struct RawEntry {
    QByteArray name;
    QByteArray content;
    // An octal st_mode: 0100000 marks a regular file and 0644 its permissions. The "link" row
    // passes 0120777 instead, where 0120000 marks a symbolic link and the content becomes the
    // link's target.
    unsigned long unixMode = 0100644;
};

// Talks to minizip directly so that names such as ../../escaped.txt and link modes reach the
// archive exactly as given.
void writeRawArchive(const QString& path, const QList<RawEntry>& entries) {
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const RawEntry& entry : entries) {
        zip_fileinfo info{};
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes: 0100644 is
        // 0x81A4, so the field becomes 0x81A40000.
        info.external_fa = entry.unixMode << 16;
        // The 3 in the high byte of "version made by" declares a Unix host. Without it a reader
        // need not take the upper attribute bits as a mode, and the link entry could pass for a
        // plain file.
        zipOpenNewFileInZip4_64(archive, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0);
        zipWriteInFileInZip(archive, entry.content.constData(), unsigned(entry.content.size()));
        zipCloseFileInZip(archive);
    }
    zipClose(archive, nullptr);
}

} // namespace

// QList<RawEntry> is a test data column; Qt derives the list's metatype from that of its element.
Q_DECLARE_METATYPE(RawEntry)

class TestDatabaseArchive : public QObject {
    Q_OBJECT

    std::optional<test::SeamGuard> seams_;
    std::unique_ptr<QTemporaryDir> root_;
    QString app_;
    QString data_;
    QByteArray goodStore_; // a database file with 12 entries
    QString goodArchive_;  // a backup of a data folder holding that store and a metadata file

private slots:
    void initTestCase() {
        QTemporaryDir source;
        const QString folder = source.filePath("Ducatel");
        QDir().mkpath(folder);
        // The connection stays open while the backup is taken, so the archive comes from a store
        // in use. It is closed before goodStore_ is read, because that copy takes the main file
        // alone and SQLite folds the write-ahead log into it on the last close.
        std::unique_ptr<Db> db = makeWalDatabase(folder + "/Database.ducatelsql", 12);
        writeFile(folder + "/DatabaseMetadata.plist", "metadata");
        // Lies outside source, which is deleted when this function returns. The name is fixed, so
        // a file left by an aborted run is removed first.
        goodArchive_ = QDir::temp().filePath("tst_DatabaseArchive-good.zip");
        QFile::remove(goodArchive_);
        QVERIFY(DatabaseBackup::archiveDataFolder(folder, "Database.ducatelsql", goodArchive_));
        db.reset();
        goodStore_ = readFile(folder + "/Database.ducatelsql");
    }
    void cleanupTestCase() { QFile::remove(goodArchive_); }

    // Qt Test runs this before each data row as well, so no row sees files of the one before.
    void init() {
        seams_.emplace();
        root_ = std::make_unique<QTemporaryDir>();
        app_ = root_->filePath("share/Tovalinder");
        seams_->setApplicationFolder(app_);
        data_ = CoreDataController::databaseFolderPath();
    }
    void cleanup() { seams_.reset(); }

    void importsABackupArchive() {
        QVERIFY(DatabaseArchive::importDucatelArchiveFromZip(goodArchive_));
        QCOMPARE(filesBelow(data_), (QStringList{"Database.ducatelsql", "DatabaseMetadata.plist"}));
        QCOMPARE(readFile(data_ + "/DatabaseMetadata.plist"), QByteArray("metadata"));
        Db db(data_ + "/Database.ducatelsql");
        QCOMPARE(db.integer("SELECT count(*) FROM entry"), 12);
        // Nothing of the staging is left behind.
        QCOMPARE(filesBelow(app_),
                 (QStringList{"Ducatel/Database.ducatelsql", "Ducatel/DatabaseMetadata.plist"}));
    }

    void importsTheBase64TextOfAnArchive() {
        const QString text = QString::fromLatin1(readFile(goodArchive_).toBase64());
        QVERIFY(DatabaseArchive::importDucatelArchive(text));
        Db db(data_ + "/Database.ducatelsql");
        QCOMPARE(db.integer("SELECT count(*) FROM entry"), 12);
    }

    void refusesTextThatIsNoArchive_data() {
        QTest::addColumn<QString>("text");
        const QString good = QString::fromLatin1(readFile(goodArchive_).toBase64());
        // Breaks the text after 76 characters, as MIME base64 does. A lenient decoder would skip
        // the line break; the import has to refuse it.
        QTest::newRow("line break") << good.left(76) + "\n" + good.mid(76);
        QTest::newRow("not base64") << QStringLiteral("this is not *base64*");
        QTest::newRow("empty") << QString();
        // Decodes without error to nine bytes, so here the refusal has to come from reading the
        // zip.
        QTest::newRow("base64 of no zip") << QString::fromLatin1(QByteArray("just text").toBase64());
    }
    void refusesTextThatIsNoArchive() {
        QFETCH(QString, text);
        QVERIFY(!DatabaseArchive::importDucatelArchive(text));
        QCOMPARE(filesBelow(app_), QStringList());
    }

    void hostileOrBrokenArchivesChangeNothing_data() {
        QTest::addColumn<QList<RawEntry>>("entries");
        const QByteArray store = goodStore_;
        // The intact store in front leaves the second entry as the only reason to refuse; the next
        // two rows are built the same way.
        QTest::newRow("path escape") << QList<RawEntry>{{"Database.ducatelsql", store},
                                                        {"../../escaped.txt", "x"}};
        QTest::newRow("absolute path")
            << QList<RawEntry>{{"Database.ducatelsql", store}, {"/tmp/escaped.txt", "x"}};
        QTest::newRow("link") << QList<RawEntry>{{"Database.ducatelsql", store},
                                                 {"DatabaseMetadata.plist", "/etc/passwd", 0120777}};
        QTest::newRow("missing store") << QList<RawEntry>{{"DatabaseMetadata.plist", "meta"}};
        QTest::newRow("store in a subfolder") << QList<RawEntry>{{"backup/Database.ducatelsql", store}};
        QTest::newRow("store that is no database") << QList<RawEntry>{
            {"Database.ducatelsql", QByteArray(8192, 'z')}, {"DatabaseMetadata.plist", "m"}};
        // The first 4096 bytes, with SQLite's file header, stay intact and only bytes 4096 to 4159
        // are overwritten. A check of the file's opening bytes would pass this store.
        QByteArray damaged = store;
        for (qsizetype i = 4096; i < damaged.size() && i < 4096 + 64; ++i) // the header of the table's page
            damaged[i] = char(0xA5);
        QTest::newRow("damaged store") << QList<RawEntry>{{"Database.ducatelsql", damaged}};
        QTest::newRow("cut store") << QList<RawEntry>{{"Database.ducatelsql", store.left(store.size() / 2)}};
    }
    void hostileOrBrokenArchivesChangeNothing() {
        QFETCH(QList<RawEntry>, entries);
        const QString archive = root_->filePath("incoming.zip");
        writeRawArchive(archive, entries);
        QVERIFY(!DatabaseArchive::importDucatelArchiveFromZip(archive));
        QCOMPARE(filesBelow(data_), QStringList());
        // The listing starts at the temporary root, above the application folder, so an entry that
        // climbed out of the staging folder but stayed below the root is caught as well.
        QCOMPARE(filesBelow(root_->path()), QStringList{"incoming.zip"});
    }

    // A small archive that honestly declares a huge store would fill the disk: it is refused unwritten.
    void anArchiveDeclaringAHugeStoreChangesNothing() {
        const QString archive = root_->filePath("incoming.zip");
        writeRawArchive(archive, {{"Database.ducatelsql", goodStore_}});
        // 3500000000 is below 4294967295, the most a 32-bit zip size field can hold, so the claim
        // needs no zip64 record.
        declareSize(archive, 0, 3500000000u);
        QVERIFY(!DatabaseArchive::importDucatelArchiveFromZip(archive));
        QCOMPARE(filesBelow(root_->path()), QStringList{"incoming.zip"});
    }

    void aStoreAloneIsEnough() {
        const QString archive = root_->filePath("store-only.zip");
        writeRawArchive(archive, {{"Database.ducatelsql", goodStore_}, {"notes.txt", "ignored"}});
        // Has to precede the import: Qt Test fails the case if the announced message does not
        // arrive.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Did not find .*DatabaseMetadata\\.plist\\. Skipping\\.$"));
        QVERIFY(DatabaseArchive::importDucatelArchiveFromZip(archive));
        QCOMPARE(filesBelow(data_), QStringList{"Database.ducatelsql"});
    }

    // The folder holds a metadata file and no store, and that alone must block the import.
    void neverImportsOverExistingData() {
        CoreDataController::createDatabaseFolderIfNeeded();
        writeFile(data_ + "/DatabaseMetadata.plist", "mine");
        QVERIFY(!DatabaseArchive::importDucatelArchiveFromZip(goodArchive_));
        QCOMPARE(filesBelow(data_), QStringList{"DatabaseMetadata.plist"});
        QCOMPARE(readFile(data_ + "/DatabaseMetadata.plist"), QByteArray("mine"));
    }

    void deletesOnlyTheDatabaseFiles() {
        CoreDataController::createDatabaseFolderIfNeeded();
        // The extra name shows that deletion goes by the list of database files and does not empty
        // the folder.
        for (const QString& name : DatabaseArchive::databaseFileNames() + QStringList{"other.txt"})
            writeFile(data_ + "/" + name, "x");
        QVERIFY(DatabaseArchive::deleteDatabase());
        QCOMPARE(filesBelow(data_), QStringList{"other.txt"});
        QVERIFY(DatabaseArchive::deleteDatabase()); // nothing left to delete is no failure
    }
};

QTEST_GUILESS_MAIN(TestDatabaseArchive)
#include "tst_DatabaseArchive.moc"
