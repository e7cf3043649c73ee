/*
 * Checks how the compatibility version is read from and written to a property list, and that the
 * lock file admits one process at a time. Metadata cases write bytes to a temporary file, load
 * them and compare the version, with -1 standing for none. Lock cases hold or damage a lock file
 * here and fork a child that tries to take it, since the lock works between processes. Together
 * they establish that a lock counts by being held by a live process, not by the file's existence
 * or content.
 */
#include "support/TestFiles.h"

#include "platform/plist/PropertyList.h"
#include "store/DatabaseMetadata.h"
#include "store/SingleCopyGuard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <plist/plist.h>

#include <sys/wait.h>
#include <unistd.h>

using test::filesBelow;
using test::readFile;
using test::writeFile;

namespace {
// The dictionary takes ownership of the version node, so freeing it frees both. QByteArray copies
// the serialised bytes, which lets raw be released before returning.
QByteArray binaryPlistWithVersion(int version) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "DLMetadataDataCompatibilityVersionKey", plist_new_uint(uint64_t(version)));
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &raw, &length);
    QByteArray bytes(raw, length);
    free(raw);
    plist_free(dict);
    return bytes;
}

QByteArray xmlPlist(const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">%1</plist>\n")
        .arg(body)
        .toUtf8();
}
} // namespace

namespace {
enum class Privileges { AsThisProcess, Unprivileged };

// Whether a separate process gets the lock: the lock of a file is between processes. An unprivileged
// copy is what meets a file it may not open: a file's mode does not keep the superuser out, so when the
// suite runs as root the copy gives up root first (its folder must let others in).
bool acquiresInAnotherProcess(const QString& lockPath, Privileges privileges = Privileges::AsThisProcess) {
    // The child reports through its exit code: 1 for acquired, 0 for refused, 2 when it could not
    // give up root. It leaves with _exit, so it neither runs the parent's exit handlers nor
    // flushes its inherited output buffers a second time. Destructors are skipped as well, and a
    // lock it took ends with the process.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (privileges == Privileges::Unprivileged && geteuid() == 0 &&
            (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        SingleCopyGuard guard(lockPath);
        _exit(guard.acquire() ? 1 : 0);
    }
    // Stays -1 if waitpid fails, which WIFEXITED does not take for a normal exit. Anything but
    // exit code 1 therefore reads as "not acquired".
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Lets an unprivileged copy into the folder, to make its lock file there.
QString openFolderIn(QTemporaryDir& dir) {
    // In Qt's flags each hex digit is one class of user, so 0x7777 grants read, write and search
    // to everyone. QTemporaryDir makes its folder for the owner alone, which would keep the
    // unprivileged child out before it reached the lock file.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    return dir.path();
}
} // namespace

class TestDatabaseMetadata : public QObject {
    Q_OBJECT
private slots:
    void readsTheVersionInEitherForm_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("version"); // -1: none
        QTest::newRow("XML")
            << xmlPlist("<dict><key>DLMetadataDataCompatibilityVersionKey</key><integer>6</integer></dict>")
            << qint64(6);
        QTest::newRow("binary") << binaryPlistWithVersion(7) << qint64(7);
        QTest::newRow("other keys too")
            << xmlPlist("<dict><key>x</key><string>y</string><key>DLMetadataDataCompatibilityVersionKey</key>"
                        "<integer>3</integer></dict>")
            << qint64(3);
        QTest::newRow("key missing") << xmlPlist("<dict><key>x</key><integer>6</integer></dict>")
                                     << qint64(-1);
        // The version must be stored as an integer; a string is not converted, even when it spells
        // a number.
        QTest::newRow("version as text")
            << xmlPlist("<dict><key>DLMetadataDataCompatibilityVersionKey</key><string>6</string></dict>")
            << qint64(-1);
        QTest::newRow("not a dictionary") << xmlPlist("<array><integer>6</integer></array>") << qint64(-1);
        // The length is given because the first byte is a NUL, where a plain C string would end:
        // two control bytes and seven letters make 9.
        QTest::newRow("garbage") << QByteArray("\x00\x01garbage", 9) << qint64(-1);
        // The % is swapped for a NUL after the text is built, as a literal NUL would cut the C
        // string short. The version key itself is well formed, yet the file as a whole must count
        // as unreadable.
        QTest::newRow("a string holding a NUL")
            << xmlPlist("<dict><key>DLMetadataDataCompatibilityVersionKey</key><integer>6</integer>"
                        "<key>note</key><string>a%b</string></dict>")
                   .replace('%', '\0')
            << qint64(-1);
        QTest::newRow("empty file") << QByteArray() << qint64(-1);
    }
    void readsTheVersionInEitherForm() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, version);
        QTemporaryDir dir;
        const QString path = dir.filePath("DatabaseMetadata.plist");
        writeFile(path, content);
        const DatabaseMetadata metadata = DatabaseMetadata::metadataWithPath(path);
        QCOMPARE(metadata.dataCompatibilityVersion().value_or(-1), version);
    }

    // Loading creates the missing parent folders but not the file, so a later persist has a place
    // to write to.
    void anAbsentFileHasNoVersionAndGetsItsFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("deep/er/DatabaseMetadata.plist");
        DatabaseMetadata metadata = DatabaseMetadata::metadataWithPath(path);
        QVERIFY(!metadata.dataCompatibilityVersion());
        QVERIFY(QFileInfo(dir.filePath("deep/er")).isDir());
        QVERIFY(!QFile::exists(path));
    }

    void persistsOnlyTheVersionAsXml() {
        QTemporaryDir dir;
        const QString path = dir.filePath("DatabaseMetadata.plist");
        // Starts from a binary file with another version, so the checks below show that persisting
        // replaces both the value and the format.
        writeFile(path, binaryPlistWithVersion(2));
        DatabaseMetadata metadata = DatabaseMetadata::metadataWithPath(path);
        metadata.setDataCompatibilityVersion(6);
        QVERIFY(metadata.persist());
        QVERIFY(readFile(path).startsWith("<?xml"));
        QCOMPARE(PropertyList::readFile(path)->toMap(),
                 (QVariantMap{{"DLMetadataDataCompatibilityVersionKey", qint64(6)}}));
        // No temporary file may remain next to the result.
        QCOMPARE(filesBelow(dir.path()), QStringList{"DatabaseMetadata.plist"});
    }

    void onlyOneCopyHoldsTheLock() {
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("Tovalinder.lock");
        SingleCopyGuard first(lockPath);
        QVERIFY(first.acquire());
        // Asking again through a guard that already holds the lock succeeds and does not lock
        // itself out.
        QVERIFY(first.acquire());

        // Another process is refused while this one holds the lock.
        QCOMPARE(acquiresInAnotherProcess(lockPath), false);

        first.release();
        SingleCopyGuard third(lockPath);
        QVERIFY(third.acquire());
    }

    void aLockFileNoLiveProcessHoldsIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty (a kill right after it was made)") << QByteArray();
        QTest::newRow("cut short") << QByteArray("12");
        QTest::newRow("not a pid") << QByteArray("\xff\x00garbage\n", 10);
        // This process is alive but holds no lock on the file, so a guard that merely looked up
        // the pid would wrongly refuse.
        QTest::newRow("the pid of a live process") << QByteArray::number(qint64(getpid()));
    }
    void aLockFileNoLiveProcessHoldsIsTakenOver() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("Tovalinder.lock");
        writeFile(lockPath, content);
        SingleCopyGuard guard(lockPath);
        QVERIFY(guard.acquire());
        // It is held for real: another process is refused.
        QCOMPARE(acquiresInAnotherProcess(lockPath), false);
        guard.release();
        QCOMPARE(acquiresInAnotherProcess(lockPath), true);
    }

    // A lock file this copy may not open is asked about in the system's table of locks, whose lines name
    // the file by its device in hexadecimal: a disk (fe:00 here) and a memory file system (00:1f) read
    // apart in decimal.
    void aLockFileThisCopyMayNotOpenIsTakenOverOnlyWhenNobodyHoldsIt_data() {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("held");
        for (const QString& place : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
            QTest::addRow("%s, free", qPrintable(place)) << place << false;
            QTest::addRow("%s, held by a running copy", qPrintable(place)) << place << true;
        }
    }
    void aLockFileThisCopyMayNotOpenIsTakenOverOnlyWhenNobodyHoldsIt() {
        QFETCH(QString, fileSystem);
        QFETCH(bool, held);
        if (!QFileInfo(fileSystem).isDir())
            QSKIP("no such file system here");
        QTemporaryDir dir(fileSystem + QStringLiteral("/lock-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString lockPath = QDir(openFolderIn(dir)).filePath("Tovalinder.lock");
        SingleCopyGuard holder(lockPath);
        if (held)
            QVERIFY(holder.acquire());
        else
            writeFile(lockPath, "1\n");
        // Done only after the holder has its lock, because a mode is checked when a file is opened
        // and not afterwards. An empty mode shuts out even the owner, so the case also works when
        // the suite does not run as root.
        QVERIFY(QFile::setPermissions(lockPath, {}));
        QCOMPARE(acquiresInAnotherProcess(lockPath, Privileges::Unprivileged), !held);
        if (held) {
            // The child's failed attempt must not have disturbed the holder. After the release the
            // same unreadable file has to be free for the taking.
            QVERIFY(holder.isHeld());
            holder.release();
            QCOMPARE(acquiresInAnotherProcess(lockPath, Privileges::Unprivileged), true);
        }
    }

    // A link in place of the lock file is never followed: the file it names is left as it is, and the
    // copy locks a file of its own.
    void aLinkInPlaceOfTheLockFileIsReplaced_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to another file") << true;
        QTest::newRow("dangling") << false;
    }
    void aLinkInPlaceOfTheLockFileIsReplaced() {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        const QString target = dir.filePath("precious.txt");
        if (targetExists)
            writeFile(target, "keep me\n");
        const QString lockPath = dir.filePath("Tovalinder.lock");
        QVERIFY(QFile::link(target, lockPath));
        SingleCopyGuard guard(lockPath);
        QVERIFY(guard.acquire());
        QVERIFY(!QFileInfo(lockPath).isSymLink());
        // In the dangling row the target must still be absent: opening the lock file for creation
        // through the link would have made it.
        QCOMPARE(QFile::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readFile(target), QByteArray("keep me\n"));
        QCOMPARE(acquiresInAnotherProcess(lockPath), false);
    }

    void aLockFileALiveProcessHoldsIsNeverTakenOver_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("as written") << "none";
        QTest::newRow("emptied") << "empty";
        QTest::newRow("garbage") << "garbage";
    }
    void aLockFileALiveProcessHoldsIsNeverTakenOver() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("Tovalinder.lock");
        SingleCopyGuard holder(lockPath);
        QVERIFY(holder.acquire());
        QVERIFY(QFile(lockPath).size() > 0); // it names its holder for a person who looks
        if (damage != "none") {
            QFile file(lockPath);
            // Rewrites the same file in place, from the process that holds the lock. The lock has
            // to survive the closing of this second handle; a classic POSIX record lock would not,
            // as it is dropped when its process closes any descriptor of the file.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (damage == "garbage")
                file.write("not a pid");
        }
        QCOMPARE(acquiresInAnotherProcess(lockPath), false);
        QVERIFY(holder.isHeld());
    }

    void aLockLeftByAKilledCopyIsTakenOver() {
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("Tovalinder.lock");
        const pid_t child = fork();
        if (child == 0) {
            SingleCopyGuard guard(lockPath);
            guard.acquire();
            // SIGKILL leaves no chance for cleanup, so the file stays while the system drops the
            // lock with the process. It also keeps the child from running on into the parent's
            // checks.
            kill(getpid(), SIGKILL);
        }
        int status = -1;
        waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        // Shows that the guard below takes over an existing file and does not simply create a new
        // one.
        QVERIFY(QFile::exists(lockPath));
        SingleCopyGuard guard(lockPath);
        QVERIFY(guard.acquire());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseMetadata)
#include "tst_DatabaseMetadata.moc"
