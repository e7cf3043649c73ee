// A process with sync on saves a change and is killed (SIGKILL) before the change is exported; the next
// run on the same application folder exports it as it starts, and the other computer merges it.

#include "model/CategoryDL.h"
#include "platform/foundation/Clock.h"
#include "store/CoreDataControllerSyncDriver.h"
#include "support/ControllerSyncComputer.h"
#include "support/SeamGuard.h"
#include "support/SyncComputer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Computer = test::ControllerSyncComputer;
using test::describe;

namespace {

const QString kKilledName = QStringLiteral("Saved before the crash");

QStringList changeFiles(const QString& shared) {
    QStringList found;
    QDirIterator it(shared + QStringLiteral("/Tovalinder/stores/MainStore/changes"),
                    {QStringLiteral("*.chg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    found.sort();
    return found;
}

bool hasCategory(Computer& computer, const QString& name) {
    computer.activate();
    return CategoryDL::nameAlreadyTaken(name, computer.context());
}

// The child: opens the computer's store with sync on, lets the export it does at start finish, saves
// one change and dies at once, so that nothing exports the change.
int saveAndDie(const QString& folder, const QString& shared) {
    Computer computer{folder, shared};
    CoreDataController::setHooks({[](const CoreDataController::Alert&) {}, [](int) {}, [] {}});
    if (!computer.open() || !computer.controller->iCloudIsOn())
        return 2;
    bool exported = false;
    computer.controller->syncDriver()->engine->processPendingChanges(
        [&](std::optional<Error>) { exported = true; });
    if (!QTest::qWaitFor([&] { return exported; }, 30000))
        return 3;
    CategoryDL::insertInContext(computer.context())->setName(kKilledName);
    if (!computer.context().save())
        return 4;
    ::raise(SIGKILL);
    return 5;
}

} // namespace

class tst_SyncKilledWriter : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void aSaveKilledBeforeItsExportIsExportedAtTheNextStart() {
        CoreDataController::setHooks({[](const CoreDataController::Alert&) {}, [](int) {}, [] {}});
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        QDir().mkpath(shared);
        Computer a{dir.filePath("A"), shared};
        Computer b{dir.filePath("B"), shared};
        QVERIFY(a.open());
        QCOMPARE(describe(a.turnOn()), QString("no error"));
        QVERIFY(b.open());
        QCOMPARE(describe(b.turnOn()), QString("no error"));

        // A stops; another process runs on A's folder, saves and is killed.
        a.activate();
        a.controller.reset();
        const QStringList before = changeFiles(shared);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--save-and-die", a.folder, shared});
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start();
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(changeFiles(shared), before);
        QCOMPARE(describe(b.merge()), QString("no error"));
        QVERIFY(!hasCategory(b, kKilledName));

        // The next run on A's folder holds the save and exports it as it starts, before any merge.
        QVERIFY(a.open());
        QVERIFY(a.controller->iCloudIsOn());
        QVERIFY(hasCategory(a, kKilledName));
        QTRY_VERIFY_WITH_TIMEOUT(changeFiles(shared).size() > before.size(), 20000);
        QCOMPARE(describe(b.merge()), QString("no error"));
        QVERIFY(hasCategory(b, kKilledName));
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(describe(a.merge()), QString("no error"));
            QCOMPARE(describe(b.merge()), QString("no error"));
        }
        QCOMPARE(a.dump(), b.dump());
        for (Computer* computer : {&a, &b}) {
            computer->activate();
            computer->controller.reset();
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--save-and-die")
        return saveAndDie(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    tst_SyncKilledWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SyncKilledWriter.moc"
