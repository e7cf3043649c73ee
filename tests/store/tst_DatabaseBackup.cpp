/*
 * Checks when a backup is due, how archives are named, recognised and pruned, and that an archive
 * or snapshot of a store in use is consistent. The first group works on fixed UTC times and plain
 * name lists, so the real clock plays no part. The second group uses real SQLite files in
 * write-ahead mode, with a connection held open or a second thread writing, and then opens the
 * copy to count its rows.
 */
#include "support/Db.h"
#include "support/TestFiles.h"

#include "platform/foundation/Clock.h"
#include "platform/zip/ZipArchive.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseSnapshot.h"
#include "support/SeamGuard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using test::Db;
using test::filesBelow;
using test::makeWalDatabase;
using test::writeFile;

namespace {
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

using test::zipEntryNames;
} // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void isDueOnceADayHasPassed_data() {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        // A null QDateTime stands for "no backup yet"; the test function turns it into
        // std::nullopt, since the column type cannot hold an optional.
        QTest::newRow("never backed up") << QDateTime() << utc(2024, 3, 5, 10, 0) << true;
        QTest::newRow("an hour later") << utc(2024, 3, 5, 9, 0) << utc(2024, 3, 5, 10, 0) << false;
        // The calendar day has changed, but only 11 hours have passed: elapsed time decides, not
        // the date.
        QTest::newRow("next morning after a late backup")
            << utc(2024, 3, 4, 23, 0) << utc(2024, 3, 5, 10, 0) << false;
        QTest::newRow("one second short of a day")
            << utc(2024, 3, 4, 10, 0) << utc(2024, 3, 5, 9, 59, 59) << false;
        // The limit is inclusive: 86400 seconds are due, while the 86399 of the row above are not.
        QTest::newRow("exactly a day") << utc(2024, 3, 4, 10, 0) << utc(2024, 3, 5, 10, 0) << true;
        QTest::newRow("a week") << utc(2024, 2, 26, 10, 0) << utc(2024, 3, 4, 10, 0) << true;
        // The last backup lies four days in the future, so the elapsed time is negative and
        // nothing is due.
        QTest::newRow("clock set back") << utc(2024, 3, 5, 10, 0) << utc(2024, 3, 1, 10, 0) << false;
    }
    void isDueOnceADayHasPassed() {
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        QCOMPARE(DatabaseBackup::isDue(last.isValid() ? std::optional<QDateTime>(last) : std::nullopt, now),
                 due);
    }

    void namesArchivesByLocalTime() {
        // Fixes the zone so that the expected names do not depend on the machine. Berlin is one
        // hour ahead of UTC in March, turning 13:07:59 into 14-07-59.
        Clock::setLocalTimeZone(QTimeZone("Europe/Berlin"));
        QCOMPARE(DatabaseBackup::archiveName(utc(2024, 3, 5, 13, 7, 59)),
                 QStringLiteral("Ducatel_2024-03-05_14-07-59.zip"));
        // Summer time adds two hours, so 22:00:01 on 31 July becomes 00:00:01 on 1 August: the
        // date in the name has to be local too, not just the time.
        QCOMPARE(DatabaseBackup::archiveName(utc(2024, 7, 31, 22, 0, 1)),
                 QStringLiteral("Ducatel_2024-08-01_00-00-01.zip"));
    }

    void recognisesOnlyItsOwnArchives_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("kept");
        // The fields have fixed width and run from year to second, so sorting the names as text
        // also sorts them by time.
        QTest::newRow("sorted oldest first")
            << QStringList{"Ducatel_2024-03-05_14-07-59.zip", "Ducatel_2023-12-31_23-59-59.zip",
                           "Ducatel_2024-03-05_09-00-00.zip"}
            << QStringList{"Ducatel_2023-12-31_23-59-59.zip", "Ducatel_2024-03-05_09-00-00.zip",
                           "Ducatel_2024-03-05_14-07-59.zip"};
        // Each name misses the pattern in one way, such as a suffix, a prefix, a one-digit month
        // or an upper-case extension. The match must cover the whole name and respect case, or
        // pruning could delete a user's own files.
        QTest::newRow("other names stay out") << QStringList{"Ducatel_notes.zip",
                                                             "Ducatel_2024-03-05_14-07-59.zip.bak",
                                                             "copy of Ducatel_2024-03-05_14-07-59.zip",
                                                             "Ducatel_2024-3-5_14-07-59.zip",
                                                             "Ducatel_2024-03-05_14-07-59.ZIP",
                                                             ".partial-1234"}
                                              << QStringList{};
        // The first path has a valid archive name at its end; the folder in front of it is what
        // rules it out.
        QTest::newRow("subfolders stay out")
            << QStringList{"old/Ducatel_2020-01-01_00-00-00.zip", "Ducatel_2024-01-01_00-00-00.zip"}
            << QStringList{"Ducatel_2024-01-01_00-00-00.zip"};
    }
    void recognisesOnlyItsOwnArchives() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, kept);
        QCOMPARE(DatabaseBackup::filteredAndSortedBackupPathsFromPaths(paths), kept);
    }

    void pruningKeepsTheNewestTwenty() {
        QTemporaryDir dir;
        QStringList all;
        // Pads the day to two digits, so 1 gives "01"; an unpadded day would not be recognised as
        // an archive.
        for (int day = 1; day <= 25; ++day)
            all.append(QStringLiteral("Ducatel_2024-01-%1_08-30-00.zip").arg(day, 2, 10, QLatin1Char('0')));
        for (const QString& name : all)
            writeFile(dir.filePath(name), "zip");
        const QStringList strangers{"Ducatel_notes.zip", "old/Ducatel_2019-01-01_00-00-00.zip", "readme.txt"};
        for (const QString& name : strangers)
            writeFile(dir.filePath(name), "keep");
        DatabaseBackup::pruneFolder(dir.path());
        // 25 archives less the 20 kept leaves 5 to delete, so days 01 to 05 go and 06 to 25 stay.
        // The strangers neither count towards the twenty nor get deleted.
        QStringList expected = all.mid(5) + strangers;
        expected.sort();
        QCOMPARE(filesBelow(dir.path()), expected);
    }

    void archiveHoldsASnapshotAndTheOtherFiles() {
        QTemporaryDir dir;
        const QString data = dir.filePath("Ducatel");
        QDir().mkpath(data + "/sub");
        // Held open to the end of the case so that the -wal file exists while the archive is made.
        // Rows may then be only in that log, and a plain copy of the main file could miss them.
        std::unique_ptr<Db> live = makeWalDatabase(data + "/Database.ducatelsql", 40);
        QVERIFY(QFile::exists(data + "/Database.ducatelsql-wal"));
        writeFile(data + "/DatabaseMetadata.plist", "<plist/>");
        writeFile(data + "/sub/extra.txt", "extra");

        const QString archive = dir.filePath("Ducatel_2024-03-05_14-07-59.zip");
        QVERIFY(DatabaseBackup::archiveDataFolder(data, "Database.ducatelsql", archive));
        // No -wal entry is expected: the stored database has to be complete by itself, which the
        // count of 40 below confirms.
        QCOMPARE(zipEntryNames(archive),
                 (QStringList{"Database.ducatelsql", "DatabaseMetadata.plist", "sub/extra.txt"}));

        QDir().mkpath(dir.filePath("out"));
        QVERIFY(ZipArchive::extractKnownFiles(archive, dir.filePath("out"), {"Database.ducatelsql"}));
        QVERIFY(DatabaseSnapshot::passesQuickCheck(dir.filePath("out/Database.ducatelsql")));
        Db restored(dir.filePath("out/Database.ducatelsql"));
        QCOMPARE(restored.integer("SELECT count(*) FROM entry"), 40);
    }

    void snapshotsStayConsistentWhileAnotherConnectionWrites() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Database.ducatelsql");
        // Creates the empty store and closes it at once; the writer thread opens a connection of
        // its own.
        makeWalDatabase(path, 0).reset();
        // Every transaction of the writer moves money between two rows: a snapshot that caught half of
        // one would not sum to zero.
        std::atomic<bool> stop = false;
        std::atomic<int> commits = 0;
        std::thread writer([&] {
            Db db(path);
            sqlite3_busy_timeout(db.handle(), 5000);
            for (int i = 0; !stop; ++i) {
                // Takes the write lock at the start, so the transaction cannot fail halfway on
                // upgrading from a read lock.
                db.exec("BEGIN IMMEDIATE");
                db.exec(QStringLiteral("INSERT INTO entry (amount) VALUES ('%1')").arg(i));
                db.exec(QStringLiteral("INSERT INTO entry (amount) VALUES ('-%1')").arg(i));
                // Only a successful commit counts. After a failed one the rollback ends the
                // transaction, as the next BEGIN would otherwise be refused.
                if (db.exec("COMMIT"))
                    ++commits;
                else
                    db.exec("ROLLBACK");
            }
        });
        // Waits until the writer is well under way, so the snapshots below are taken between and
        // during its commits.
        while (commits < 50)
            std::this_thread::yield();
        for (int round = 0; round < 5; ++round) {
            const QString copy = dir.filePath(QStringLiteral("copy-%1").arg(round));
            QString problem;
            QVERIFY2(DatabaseSnapshot::copy(path, copy, &problem), qPrintable(problem));
            QVERIFY(DatabaseSnapshot::passesQuickCheck(copy));
            Db snapshot(copy);
            // A transaction adds two rows, so an odd count means that one was cut in half.
            QCOMPARE(snapshot.integer("SELECT count(*) % 2 FROM entry"), 0);
            // Counts positive amounts without their negative partner: a copy holding '7' but not
            // '-7' would give 1. This also catches halves of two transactions, which together make
            // an even count.
            QCOMPARE(snapshot.integer("SELECT count(*) FROM entry WHERE amount NOT LIKE '-%' AND "
                                      "'-' || amount NOT IN (SELECT amount FROM entry)"),
                     0);
        }
        stop = true;
        writer.join();
    }

    void aMissingOrUnreadableStoreMakesNoArchive() {
        QTemporaryDir dir;
        const QString archive = dir.filePath("Ducatel_2024-03-05_14-07-59.zip");
        QString problem;
        QVERIFY(!DatabaseBackup::archiveDataFolder(dir.path(), "Database.ducatelsql", archive, &problem));
        // The first call met an empty folder; now the store exists but holds plain text. Neither
        // attempt may leave an archive behind.
        writeFile(dir.filePath("Database.ducatelsql"), "this is no database");
        QVERIFY(!DatabaseBackup::archiveDataFolder(dir.path(), "Database.ducatelsql", archive, &problem));
        QVERIFY(!QFile::exists(archive));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_DatabaseBackup.moc"
