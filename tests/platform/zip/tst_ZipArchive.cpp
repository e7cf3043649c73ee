/*
 * Tests writing zip archives and extracting a fixed set of known files from them. Good archives
 * make a round trip through create() and extractKnownFiles(), while bad ones are built with
 * minizip in writeRawArchive() or spoiled afterwards byte by byte. Each test works in a temporary
 * directory of its own and then lists the files below it, because a refusal must leave nothing
 * behind as well as report failure. Entries that are merely unknown are skipped, whereas those
 * that point outside, are links or are damaged make the whole extraction fail.
 */
#include "platform/zip/ZipArchive.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>

#include <sys/stat.h>

namespace {

// The order counts: the test of the bounds names its entries by position here, the store first,
// then its journal, then its metadata.
const QStringList knownNames{"Database.ducatelsql", "Database.ducatelsql-wal", "DatabaseMetadata.plist"};

struct RawEntry {
    QByteArray name;
    QByteArray content;
    // Octal, file type and permissions together: 0100 marks a regular file, 0120 a symbolic link
    // and 040 a directory.
    unsigned long unixMode = 0100644;
};

// Writes an archive entry by entry, so that tests can build what no well-behaved writer would.
void writeRawArchive(const QString& path, const QList<RawEntry>& entries) {
    // The helper returns nothing because QVERIFY and QCOMPARE leave a function by a bare return.
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(archive);
    for (const RawEntry& entry : entries) {
        zip_fileinfo info{};
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes.
        info.external_fa = entry.unixMode << 16;
        // The 3 in the high byte of the version says the entry was made on Unix, so that a reader
        // takes the upper attribute bits as a mode; without it the link rows would not describe
        // links. The negative window size asks for raw deflate data, as zip requires.
        QCOMPARE(zipOpenNewFileInZip4_64(archive, entry.name.constData(), &info, nullptr, 0, nullptr, 0,
                                         nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                         DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(archive, entry.content.constData(), unsigned(entry.content.size())),
                 ZIP_OK);
        QCOMPARE(zipCloseFileInZip(archive), ZIP_OK);
    }
    // Closing writes the central directory, without which the file is no readable archive.
    QCOMPARE(zipClose(archive, nullptr), ZIP_OK);
}

// A file that cannot be opened reads as empty, so comparing with content that is not empty fails
// for a missing file too.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using test::filesBelow;
using test::writeFile;

} // namespace

class TestZipArchive : public QObject {
    Q_OBJECT
private slots:
    void writtenArchivesExtractTheirKnownTopLevelFiles() {
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkpath("data/sub");
        // Three megabytes and 17 bytes of random data: it hardly compresses and does not end on a
        // round block size. The fixed seed makes each run use the same bytes.
        QByteArray store(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char& byte : store)
            byte = char(generator.bounded(256));
        writeFile(root.filePath("data/Database.ducatelsql"), store);
        writeFile(root.filePath("data/DatabaseMetadata.plist"), "<plist/>");
        writeFile(root.filePath("data/sub/notes.txt"), "nested");

        const QString archive = root.filePath("backup.zip");
        QVERIFY(ZipArchive::create(archive,
                                   {{"Database.ducatelsql", root.filePath("data/Database.ducatelsql")},
                                    {"DatabaseMetadata.plist", root.filePath("data/DatabaseMetadata.plist")},
                                    {"sub/notes.txt", root.filePath("data/sub/notes.txt")}}));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &status), 0);
        // Only the owner may read or write the archive.
        QCOMPARE(status.st_mode & 0777, 0600u);
        // Lists the top level with hidden files, so a temporary file left beside the archive would
        // show.
        QCOMPARE(root.entryList(QDir::Files | QDir::Hidden), QStringList{"backup.zip"});

        QCOMPARE(test::zipEntryNames(archive),
                 (QStringList{"Database.ducatelsql", "DatabaseMetadata.plist", "sub/notes.txt"}));

        root.mkdir("out");
        // notes.txt is made a known name here, yet its entry is sub/notes.txt. It must not be
        // extracted, which shows that the whole entry name is compared and not just its last part.
        std::optional<QStringList> written = ZipArchive::extractKnownFiles(
            archive, root.filePath("out"), knownNames + QStringList{"notes.txt"});
        QVERIFY(written.has_value());
        QCOMPARE(*written, (QStringList{"Database.ducatelsql", "DatabaseMetadata.plist"}));
        QCOMPARE(readAll(root.filePath("out/Database.ducatelsql")), store);
        QCOMPARE(filesBelow(root.filePath("out")),
                 (QStringList{"Database.ducatelsql", "DatabaseMetadata.plist"}));
    }

    void refusesArchivesThatReachOutside_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<unsigned long>("mode");
        QTest::newRow("parent step") << QByteArray("../Database.ducatelsql") << 0100644ul;
        QTest::newRow("deep parent step") << QByteArray("a/../../escaped") << 0100644ul;
        // A backslash counts as a separator too, even where the platform does not treat it as one.
        QTest::newRow("backslash parent step") << QByteArray("..\\escaped") << 0100644ul;
        QTest::newRow("absolute path") << QByteArray("/tmp/escaped") << 0100644ul;
        QTest::newRow("drive letter") << QByteArray("C:escaped") << 0100644ul;
        QTest::newRow("link of a known name") << QByteArray("Database.ducatelsql-wal") << 0120777ul;
        // A plain file of an unknown name would be skipped, but a link refuses the archive
        // whatever its name.
        QTest::newRow("link of another name") << QByteArray("pointer") << 0120777ul;
    }
    void refusesArchivesThatReachOutside() {
        QFETCH(QByteArray, name);
        QFETCH(unsigned long, mode);
        QTemporaryDir dir;
        QDir root(dir.path());
        // Two levels deep, so that both "../" and "a/../../" would land in stage, still inside the
        // temporary directory, where the listing at the end finds them.
        root.mkpath("stage/inner");
        const QString archive = root.filePath("hostile.zip");
        // The good entry comes first, so it must not remain either once the second is refused. For
        // a link, the content is the path it points to.
        writeRawArchive(archive, {{"Database.ducatelsql", "store"}, {name, "../outside.txt", mode}});
        QString message;
        QVERIFY(!ZipArchive::extractKnownFiles(archive, root.filePath("stage/inner"), knownNames, &message));
        // The message has to name the entry at fault.
        QVERIFY2(message.contains(QString::fromUtf8(name)), qPrintable(message));
        QCOMPARE(filesBelow(root.path()), QStringList{"hostile.zip"});
    }

    void skipsWhatIsNoKnownTopLevelFile() {
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkdir("out");
        const QString archive = root.filePath("mixed.zip");
        // Each of the first four fails to be a known top-level file in its own way: another
        // directory, a nested path, a directory that bears a known name, and an unknown name. None
        // of them may stop the store, which comes last, from being extracted.
        writeRawArchive(archive, {{"__MACOSX/._Database.ducatelsql", "resource fork"},
                                  {"nested/Database.ducatelsql-wal", "nested"},
                                  {"DatabaseMetadata.plist/", "", 040755},
                                  {"readme.txt", "unknown"},
                                  {"Database.ducatelsql", "store"}});
        std::optional<QStringList> written =
            ZipArchive::extractKnownFiles(archive, root.filePath("out"), knownNames);
        QVERIFY(written.has_value());
        QCOMPARE(*written, QStringList{"Database.ducatelsql"});
        QCOMPARE(filesBelow(root.filePath("out")), QStringList{"Database.ducatelsql"});
        QCOMPARE(readAll(root.filePath("out/Database.ducatelsql")), QByteArray("store"));
    }

    void neverOverwritesAndLeavesNothingOnFailure() {
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkdir("out");
        const QString archive = root.filePath("good.zip");
        writeRawArchive(archive,
                        {{"Database.ducatelsql", "new store"}, {"DatabaseMetadata.plist", "new meta"}});
        // The file in the way belongs to the second entry. A store already written for the first
        // must be taken back, while the old metadata stays as it was.
        writeFile(root.filePath("out/DatabaseMetadata.plist"), "old meta");
        QVERIFY(!ZipArchive::extractKnownFiles(archive, root.filePath("out"), knownNames));
        QCOMPARE(filesBelow(root.filePath("out")), QStringList{"DatabaseMetadata.plist"});
        QCOMPARE(readAll(root.filePath("out/DatabaseMetadata.plist")), QByteArray("old meta"));

        // A link planted where a file is to go is not followed.
        QFile::remove(root.filePath("out/DatabaseMetadata.plist"));
        // The link points to a file that does not exist, so a check that follows links would
        // report the place as free, and opening it for writing would create the target.
        QVERIFY(QFile::link(root.filePath("target"), root.filePath("out/Database.ducatelsql")));
        QVERIFY(!ZipArchive::extractKnownFiles(archive, root.filePath("out"), knownNames));
        QVERIFY(!QFile::exists(root.filePath("target")));
    }

    void refusesDamagedOrAmbiguousArchives_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a zip") << "not a zip";
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("damaged data") << "damaged data";
        QTest::newRow("same name twice") << "same name twice";
        QTest::newRow("missing file") << "missing file";
    }
    void refusesDamagedOrAmbiguousArchives() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkdir("out");
        const QString archive = root.filePath("bad.zip");
        // With two entries of one known name there is no telling which is meant, so neither is
        // taken.
        if (kind == "same name twice") {
            writeRawArchive(archive, {{"Database.ducatelsql", "one"}, {"Database.ducatelsql", "two"}});
        } else if (kind != "missing file") {
            // Random bytes barely compress, which keeps the compressed data long enough for the
            // changed byte below to fall inside it.
            QByteArray store(50000, Qt::Uninitialized);
            QRandomGenerator generator(11);
            for (char& byte : store)
                byte = char(generator.bounded(256));
            // The metadata comes before the store, so there may be a good file to clean up when
            // the damage is met.
            writeRawArchive(archive, {{"DatabaseMetadata.plist", "meta"}, {"Database.ducatelsql", store}});
            // Cutting 30 bytes takes off the whole end record, which is 22 bytes long without a
            // comment. For damaged data, the first place the store's name occurs is its local
            // header; 60 bytes on lies 41 past the end of the 19-letter name, in the compressed
            // data.
            QByteArray bytes = readAll(archive);
            if (kind == "not a zip")
                bytes = "PK but nothing else";
            else if (kind == "cut short")
                bytes.chop(30);
            else
                bytes[bytes.indexOf("Database.ducatelsql") + 60] ^=
                    0x55; // inside the store's compressed data
            writeFile(archive, bytes);
        }
        QString message;
        // For "missing file" nothing was written at this path, so opening the archive itself
        // fails.
        QVERIFY(!ZipArchive::extractKnownFiles(archive, root.filePath("out"), knownNames, &message));
        QVERIFY(!message.isEmpty());
        QCOMPARE(filesBelow(root.filePath("out")), QStringList());
    }

    // Refused before anything is written, by the declared sizes and the free space, or as damaged once
    // an entry yields more than it declares; nothing stays behind either way.
    void refusesArchivesPastTheirBounds_data() {
        QTest::addColumn<QList<QByteArray>>("contents"); // of the store, its journal and its metadata
        QTest::addColumn<quint32>("declaredStoreSize");  // 0: as written
        QTest::addColumn<quint64>("largestEntry");
        QTest::addColumn<quint64>("largestTotal");
        QTest::addColumn<quint64>("keptFree");
        QTest::addColumn<QString>("reason");
        // The default limits, for rows where only one thing is out of bounds.
        const ZipArchive::ExtractionLimits usual;
        const QByteArray kilobyte(1000, 'x');
        // The entry really holds four bytes, so only the size it declares can get it refused.
        QTest::newRow("an entry declared past the bound")
            << QList<QByteArray>{"tiny"} << quint32(3500000000u) << usual.largestEntry << usual.largestTotal
            << usual.keptFree << "too large";
        // 1001 bytes against a bound of 1000: one too many is enough.
        QTest::newRow("an entry past the bound")
            << QList<QByteArray>{kilobyte + "y"} << quint32(0) << quint64(1000) << quint64(5000) << quint64(0)
            << "too large";
        // No entry is over 1000 on its own, but 1000, 1000 and 4 make 2004, past the 1500 allowed
        // for all.
        QTest::newRow("the entries together past the bound")
            << QList<QByteArray>{kilobyte, kilobyte, "meta"} << quint32(0) << quint64(1000) << quint64(1500)
            << quint64(0) << "together";
        // Asks for 2 to the power of 62 bytes to stay free, more than a disk has, so even a
        // thousand bytes are too many.
        QTest::newRow("more than the free space")
            << QList<QByteArray>{kilobyte} << quint32(0) << usual.largestEntry << usual.largestTotal
            << (quint64(1) << 62) << "free space";
        // A declared size of 1000 passes the limits, so the excess shows only while the 100000
        // bytes are being unpacked.
        QTest::newRow("more than it declares")
            << QList<QByteArray>{QByteArray(100000, '\0')} << quint32(1000) << usual.largestEntry
            << usual.largestTotal << usual.keptFree << "damaged";
    }
    void refusesArchivesPastTheirBounds() {
        QFETCH(QList<QByteArray>, contents);
        QFETCH(quint32, declaredStoreSize);
        QFETCH(quint64, largestEntry);
        QFETCH(quint64, largestTotal);
        QFETCH(quint64, keptFree);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QDir root(dir.path());
        root.mkdir("out");
        const QString archive = root.filePath("large.zip");
        QList<RawEntry> entries;
        for (qsizetype i = 0; i < contents.size(); ++i)
            entries.append({knownNames[i].toUtf8(), contents[i]});
        // The archive must be complete before a size is changed, since minizip records the true
        // sizes as it writes.
        writeRawArchive(archive, entries);
        if (declaredStoreSize != 0)
            test::declareSize(archive, 0, declaredStoreSize);
        QString message;
        // The braces fill the limits by position: largest entry, largest total, space kept free.
        QVERIFY(!ZipArchive::extractKnownFiles(archive, root.filePath("out"), knownNames,
                                               {largestEntry, largestTotal, keptFree}, &message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(filesBelow(root.filePath("out")), QStringList());
    }

    void creationRefusesBadNamesAndMissingFiles() {
        QTemporaryDir dir;
        QDir root(dir.path());
        writeFile(root.filePath("a.txt"), "a");
        QString message;
        // The source file exists, so it is the name inside the archive, with its step to the
        // parent, that gets this refused.
        QVERIFY(
            !ZipArchive::create(root.filePath("x.zip"), {{"../a.txt", root.filePath("a.txt")}}, &message));
        // The first file could be added and the second cannot, so a started archive must be
        // removed again; the listing below finds only a.txt.
        QVERIFY(!ZipArchive::create(root.filePath("x.zip"),
                                    {{"a.txt", root.filePath("a.txt")}, {"b.txt", root.filePath("missing")}},
                                    &message));
        QVERIFY(message.contains("missing"));
        QCOMPARE(filesBelow(root.path()), QStringList{"a.txt"});
    }
};

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ZipArchive.moc"
