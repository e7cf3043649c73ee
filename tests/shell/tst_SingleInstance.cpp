// One running copy per user: a later launch hands its addresses to the running copy and ends; the socket
// is the user's alone; what arrives on it is read as a message or refused whole.

#include "shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A later launch runs beside the event loop, which the running copy needs in order to answer.
bool handOverFromALaterLaunch(const QString& socketPath, const QStringList& addresses) {
    std::future<bool> taken =
        std::async(std::launch::async, [&] { return SingleInstance(socketPath).handOver(addresses); });
    while (taken.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return taken.get();
}

// A socket file that nobody answers on, as a copy that was killed leaves it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

QProcessEnvironment profileEnvironment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", root);
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
    return environment;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void aLaterLaunchHandsItsAddressesToTheRunningCopy() {
        QTemporaryDir folder;
        const QString path = folder.filePath("copy.socket");
        SingleInstance running(path);
        QVERIFY(running.listen());
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QVERIFY(S_ISSOCK(status.st_mode));

        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QSignalSpy addresses(&running, &SingleInstance::urlReceived);
        QVERIFY(handOverFromALaterLaunch(path, {"ducatel3://one", "ducatel3://two"}));
        QCOMPARE(activations.size(), 1);
        QCOMPARE(addresses.size(), 2);
        QCOMPARE(addresses[0][0].toString(), QStringLiteral("ducatel3://one"));
        QCOMPARE(addresses[1][0].toString(), QStringLiteral("ducatel3://two"));

        // A second would-be running copy sees the first and does not take its place.
        SingleInstance second(path);
        QVERIFY(!second.listen());
    }

    void noRunningCopyMeansNoHandOverAndADeadSocketIsReplaced() {
        QTemporaryDir folder;
        const QString path = folder.filePath("copy.socket");
        QVERIFY(!SingleInstance(path).handOver({}));
        leaveDeadSocket(path);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!SingleInstance(path).handOver({}));
        SingleInstance running(path);
        QVERIFY(running.listen());
        QVERIFY(handOverFromALaterLaunch(path, {}));
    }

    void whatIsNotAMessageIsRefusedWhole_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a message") << QByteArray("activate\nurl ducatel3://x\nend\n") << true;
        QTest::newRow("no activate line first") << QByteArray("url ducatel3://x\nend\n") << false;
        QTest::newRow("an unknown line")
            << QByteArray("activate\nopen /home/me/Database.ducatelsql\nend\n") << false;
        QTest::newRow("an address with a carriage return")
            << QByteArray("activate\nurl a\rb\nend\n") << false;
        QTest::newRow("an address ending in end")
            << QByteArray("activate\nurl ducatel3://the/end\nend\n") << true;
    }
    void whatIsNotAMessageIsRefusedWhole() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, taken);
        QTemporaryDir folder;
        const QString path = folder.filePath("copy.socket");
        SingleInstance running(path);
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QSignalSpy addresses(&running, &SingleInstance::urlReceived);
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(1000));
        client.write(sent);
        QTRY_VERIFY(client.state() != QLocalSocket::ConnectedState || activations.size() > 0 ||
                    client.bytesAvailable() > 0);
        QTest::qWait(20);
        QCOMPARE(activations.size(), taken ? 1 : 0);
        QCOMPARE(addresses.size(), taken ? 1 : 0);
        if (taken)
            QVERIFY(addresses[0][0].toString().startsWith("ducatel3://"));
    }

    void nothingOnTheSocketHoldsTheRunningCopy_data() {
        QTest::addColumn<QString>("attack");
        QTest::newRow("an overlong message") << "overlong";
        QTest::newRow("a message that never ends") << "trickle";
        QTest::newRow("connections that send nothing") << "idle";
    }
    void nothingOnTheSocketHoldsTheRunningCopy() {
        QFETCH(QString, attack);
        QTemporaryDir folder;
        const QString path = folder.filePath("copy.socket");
        SingleInstance running(path);
        running.setMessageTime(std::chrono::milliseconds(300));
        QVERIFY(running.listen());
        QSignalSpy activations(&running, &SingleInstance::activationRequested);

        const int count = attack == "idle" ? SingleInstance::kMaxConnections + 3 : 1;
        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int index = 0; index < count; ++index) {
            auto client = std::make_unique<QLocalSocket>();
            client->connectToServer(path);
            QVERIFY(client->waitForConnected(1000));
            clients.push_back(std::move(client));
        }
        if (attack == "overlong") {
            // Far more than a message, as fast as the socket takes it: cut off at the bound.
            const QByteArray piece = "activate\nurl " + QByteArray(64 * 1024, 'x');
            clients[0]->write(piece);
            clients[0]->write(piece);
        } else if (attack == "trickle") {
            clients[0]->write("activate\nurl ducatel3://slow");
        }
        QCoreApplication::processEvents();
        if (attack == "idle") {
            // Past the cap, a connection is turned away at once; the others are served meanwhile.
            const auto dropped = [&clients] {
                return int(std::count_if(clients.begin(), clients.end(), [](const auto& client) {
                    return client->state() == QLocalSocket::UnconnectedState;
                }));
            };
            QTRY_COMPARE(dropped(), 3);
            QCOMPARE(int(clients.size()) - dropped(), SingleInstance::kMaxConnections);
        }
        // Each is dropped in the end: the overlong one at its bound, the others when their time is up.
        for (const auto& client : clients)
            QTRY_COMPARE(client->state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.size(), 0);
        // The copy still answers a real launch.
        QVERIFY(handOverFromALaterLaunch(path, {"ducatel3://after"}));
        QCOMPARE(activations.size(), 1);
    }

    void anAddressTooLongToHandOverIsLeftOut() {
        QTemporaryDir folder;
        const QString path = folder.filePath("copy.socket");
        SingleInstance running(path);
        QVERIFY(running.listen());
        QSignalSpy addresses(&running, &SingleInstance::urlReceived);
        const QString tooLong = "ducatel3://" + QString(SingleInstance::kMaxMessageBytes, 'y');
        QVERIFY(handOverFromALaterLaunch(path, {"ducatel3://one", tooLong, "ducatel3://two"}));
        QCOMPARE(addresses.size(), 2);
        QCOMPARE(addresses[1][0].toString(), QStringLiteral("ducatel3://two"));
    }

    // Two processes of the real executable: the second launch reaches the first and ends; the first takes
    // its address (this one is not the earlier version's hand-over, so it is logged and refused) and quits on
    // SIGTERM.
    void aSecondLaunchOfTheExecutableActivatesTheFirst() {
        QTemporaryDir root;
        QDir().mkpath(root.filePath("runtime"));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QProcessEnvironment environment = profileEnvironment(root.path());

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(TOVALINDER_APP_BINARY, {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(root.filePath("runtime")).entryList({"tovalinder-*.socket"}, QDir::System).isEmpty(),
            30000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(TOVALINDER_APP_BINARY, {"ducatel3://hello-from-the-second-launch"});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first.readAll()).contains("invalid URL ducatel3://hello-from-the-second-launch"), 30000);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate(); // SIGTERM: the quit protocol, which ends at once before the main window
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QDir(root.filePath("runtime")).entryList({"tovalinder-*.socket"}, QDir::System).isEmpty());
    }

    // "--help" prints the usage with the one argument the program takes and ends at once, before anything
    // needs a display (none is given here) and before any running copy is looked for or any file made.
    void helpPrintsTheUsageAndStartsNothing_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << QStringLiteral("--help");
        QTest::newRow("short") << QStringLiteral("-h");
    }
    void helpPrintsTheUsageAndStartsNothing() {
        QFETCH(QString, option);
        QTemporaryDir root;
        QProcessEnvironment environment = profileEnvironment(root.path());
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        QProcess help;
        help.setProcessEnvironment(environment);
        help.start(TOVALINDER_APP_BINARY, {option});
        QVERIFY(help.waitForFinished(30000));
        QCOMPARE(help.exitStatus(), QProcess::NormalExit);
        QCOMPARE(help.exitCode(), 0);
        const QString printed = QString::fromLocal8Bit(help.readAllStandardOutput());
        QVERIFY2(
            printed.startsWith(QStringLiteral("Usage: tovalinder [ducatel3://finish-upgrade-to-ducatel3/")),
            qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("-h, --help")));
        QVERIFY(help.readAllStandardError().isEmpty());
        QVERIFY(
            QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
