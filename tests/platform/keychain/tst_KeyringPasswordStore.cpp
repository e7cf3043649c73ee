/*
 * Tests the keyring's password store, the application password kept in it and the reading of the
 * lock at launch. Each test that needs a keyring runs in two processes: outside the private
 * session it passes its own name to runInside, which starts this same program for that one
 * function, and there the body runs. The parent then judges the child by its exit code and its
 * printed result. The test for a missing bus is the exception and runs in the outer process only.
 */
#include "platform/keychain/KeyringPasswordStore.h"

#include "model/ApplicationPassword.h"
#include "model/LockRead.h"
#include "platform/keychain/PasswordHash.h"
#include "support/SeamGuard.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs against a real GNOME Keyring. The test starts itself again inside a private D-Bus session with a
// fresh keyring daemon (unlocked with an empty password, in a temporary home), so it needs no desktop
// session and never touches the user's own keyring.
class TestKeyringPasswordStore : public QObject {
    Q_OBJECT
    static constexpr const char* insideMarker = "TOVALINDER_INSIDE_KEYRING_SESSION";
    // Only the presence of the variable counts, not its value. The child inherits it from the
    // environment that runInside builds.
    static bool isInside() { return qEnvironmentVariableIsSet(insideMarker); }

    // Outside: runs the named test function inside the private session and reports its outcome.
    void runInside(const char* function) {
        const QString dbusRunSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (dbusRunSession.isEmpty() || daemon.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs them)");
        // Declared before the process, so it is destroyed after it: the child is gone or killed
        // before its home directory is deleted.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(insideMarker), QStringLiteral("1"));
        // Home, data, configuration and runtime directories all move into the temporary directory,
        // so the daemon's keyring files and sockets are made there.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // Drops the desktop's bus address, so that the child can only find the bus
        // dbus-run-session starts and announces itself.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // An empty line on standard input is the empty password: the daemon creates the login keyring
        // with it and unlocks it, so no prompt is ever needed.
        const QString script =
            QStringLiteral("printf '\\n' | \"$1\" --unlock --components=secrets >/dev/null || exit 77; "
                           "shift; exec \"$@\"");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // After the script, "sh" becomes $0, the daemon $1, and this program with the function's
        // name the rest. The script's shift removes the daemon, and exec then replaces the shell
        // with the test, so the test's exit code is the one that arrives here.
        process.start(dbusRunSession,
                      {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                       QStringLiteral("sh"), daemon, QCoreApplication::applicationFilePath(),
                       QString::fromLatin1(function)});
        QVERIFY(process.waitForFinished(120000));
        const QByteArray output = process.readAll();
        // 77 is the script's own code for a daemon that did not start. That says nothing about the
        // store, so the test is skipped, not failed.
        if (process.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("the keyring daemon could not start here: ") +
                             QString::fromLocal8Bit(output)));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
        // Exit code 0 is not enough, because a skipped test ends with 0 too. The PASS line shows
        // that the named function really ran to its end.
        QVERIFY2(output.contains("PASS   : TestKeyringPasswordStore::" + QByteArray(function) + "()"),
                 output.constData());
    }

private slots:
    void storesReadsReplacesAndRemovesAnItem() {
        // The name passed must be exactly this slot's name: the child selects its test by it, and
        // the parent looks for it in the PASS line.
        if (!isInside())
            return runInside("storesReadsReplacesAndRemovesAnItem");
        KeyringPasswordStore store(std::chrono::seconds(30));
        const QString service = QStringLiteral("org.tovalinder.Test.password");
        const QString account = QStringLiteral("0F6B8E0A-2D4C-4D53-9C59-8E3C2E1B7A11");

        // The keyring is new, so nothing is stored yet. A missing item has a status of its own,
        // apart from an unreachable keyring.
        PasswordStore::Result absent = store.read(service, account);
        QCOMPARE(absent.status, PasswordStore::Status::NotFound);

        QVERIFY2(store.write(service, account, QStringLiteral("first")).ok(),
                 qPrintable(store.write(service, account, QStringLiteral("first")).message));
        PasswordStore::Result read = store.read(service, account);
        QVERIFY2(read.ok(), qPrintable(read.message));
        QCOMPARE(read.secret, QStringLiteral("first"));

        // Writing under the same service and account replaces the secret. The accented letter
        // checks that text beyond ASCII comes back unchanged.
        QVERIFY(store.write(service, account, QStringLiteral("second \u00e9")).ok());
        QCOMPARE(store.read(service, account).secret, QStringLiteral("second \u00e9"));
        QCOMPARE(store.read(service, QStringLiteral("another account")).status,
                 PasswordStore::Status::NotFound);

        QVERIFY(store.remove(service, account).ok());
        QCOMPARE(store.read(service, account).status, PasswordStore::Status::NotFound);
        // Removing an item that is already gone succeeds, so callers need not check first.
        QVERIFY(store.remove(service, account).ok());
    }

    void theApplicationPasswordIsKeptThereAsAHash() {
        if (!isInside())
            return runInside("theApplicationPasswordIsKeptThereAsAHash");
        test::SeamGuard seams;
        // The test keeps its own pointer to the store the application password uses, and so can
        // read the raw item behind its back.
        auto keyring = std::make_shared<KeyringPasswordStore>(std::chrono::seconds(30));
        seams.setPasswordStore(keyring);
        seams.setPasswordHashIterations(1000);

        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::None);
        // setPassword and removePassword return a value only when they fail, so an empty result is
        // success.
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("correct horse")).has_value());
        QVERIFY(ApplicationPassword::hasPassword());
        QVERIFY(ApplicationPassword::passwordMatches(QStringLiteral("correct horse")));
        // The trailing space counts: a password is compared as typed, without trimming.
        QVERIFY(!ApplicationPassword::passwordMatches(QStringLiteral("correct horse ")));
        const PasswordStore::Result item =
            keyring->read(ApplicationPassword::serviceName(), ApplicationPassword::passwordIdentifier());
        QVERIFY(PasswordHash::isWellFormed(item.secret));
        QVERIFY(!item.secret.contains(QLatin1String("horse")));
        QVERIFY(!ApplicationPassword::removePassword().has_value());
        QCOMPARE(ApplicationPassword::state(), ApplicationPassword::State::None);
    }

    // The launch reads the lock on a thread of its own, whose event loop carries the keyring's calls.
    void theLockIsReadOnAThreadOfItsOwn() {
        if (!isInside())
            return runInside("theLockIsReadOnAThreadOfItsOwn");
        test::SeamGuard seams;
        seams.setPasswordStore(std::make_shared<KeyringPasswordStore>(std::chrono::seconds(30)));
        seams.setPasswordHashIterations(1000);
        // Starts a new read, waits for its answer and returns it. The optional stays empty if no
        // answer comes in time.
        const auto lockExpected = [] {
            std::optional<bool> answer;
            QObject receiver;
            std::shared_ptr<LockRead> read = LockRead::begin();
            // The answer must arrive on the main thread although the reading happens on another
            // one. It is delivered while the wait below runs the event loop.
            read->whenKnown(&receiver, [&](bool expected) {
                QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                answer = expected;
            });
            // On a timeout the macro does a plain return, which does not fit a lambda that returns
            // a value. The inner lambda takes that return, and the outer one goes on to return the
            // empty answer.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000); }();
            return answer;
        };
        // An empty optional is not equal to false, so a timeout cannot pass for "no lock".
        QCOMPARE(lockExpected(), false);
        QVERIFY(!ApplicationPassword::setPassword(QStringLiteral("correct horse")).has_value());
        QCOMPARE(lockExpected(), true);
        // And the main thread's calls are still answered after the reading threads are gone.
        QVERIFY(!ApplicationPassword::removePassword().has_value());
        QCOMPARE(lockExpected(), false);
    }

    void withoutASessionBusTheKeyringIsUnavailable() {
        if (isInside())
            QSKIP("runs outside the private session");
        // No bus at all: the store must answer, and say the keyring cannot be reached.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tovalinder-test-bus");
        // The other tests leave their keyring work to a child, so this is the first store made in
        // the outer process. The false bus address stays set here, but runInside removes it from
        // the environment of its children.
        KeyringPasswordStore store(std::chrono::seconds(10));
        PasswordStore::Result result =
            store.read(QStringLiteral("org.tovalinder.Test.password"), QStringLiteral("a"));
        // A missing bus must not look like NotFound, which would read as "no password was ever
        // set".
        QVERIFY2(result.status == PasswordStore::Status::Unavailable, qPrintable(result.message));
        QVERIFY(!store
                     .write(QStringLiteral("org.tovalinder.Test.password"), QStringLiteral("a"),
                            QStringLiteral("x"))
                     .ok());
    }
};

// Creates a QCoreApplication without a display. runInside needs it for the program's path, and the
// lock test for its main thread and event loop.
QTEST_GUILESS_MAIN(TestKeyringPasswordStore)
#include "tst_KeyringPasswordStore.moc"
