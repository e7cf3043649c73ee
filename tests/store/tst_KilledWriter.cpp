// Built once the object graph is part of the tree; until then the executable runs no test of its own.
#include <QtTest>

#include "model/CategoryDL.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/zip/ZipArchive.h"
#include "store/CoreDataController.h"
#include "store/DatabaseBackup.h"
#include "store/DatabaseSnapshot.h"
#include "support/SeamGuard.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: saves a new category again and again, telling the parent the number of each finished
// save; with backups on, a day passes between saves so that every save also writes a backup.
[[noreturn]] void writeForever(int reportFd, bool withBackups) {
    CoreDataController::setHooks({});
    CoreDataController controller;
    if (controller.loadPersistentStores() != CoreDataController::LoadOutcome::Loaded)
        _exit(2);
    const QDateTime start(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
    for (qint32 i = 1;; ++i) {
        CategoryDL* category = CategoryDL::insertInContext(*controller.managedObjectContext());
        category->setName(QStringLiteral("Saved %1").arg(i));
        if (!controller.managedObjectContext()->save())
            _exit(3);
        if (withBackups) {
            Clock::setFixedNow(start.addDays(i));
            controller.performBackup();
        }
        if (write(reportFd, &i, sizeof i) != sizeof i)
            _exit(4);
    }
}

} // namespace

class TestKilledWriter : public QObject {
    Q_OBJECT
private slots:
    void aKilledWriterLeavesItsLastSave_data() {
        QTest::addColumn<bool>("withBackups");
        QTest::addColumn<int>("savesBeforeKill");
        QTest::newRow("in the middle of saves") << false << 60;
        QTest::newRow("in the middle of backups") << true << 6;
    }
    void aKilledWriterLeavesItsLastSave() {
        QFETCH(bool, withBackups);
        QFETCH(int, savesBeforeKill);
        test::SeamGuard seams; // a fresh application folder and defaults file

        int report[2];
        QCOMPARE(pipe(report), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            close(report[0]);
            writeForever(report[1], withBackups);
        }
        close(report[1]);
        qint32 lastSaved = 0;
        qint32 value = 0;
        while (lastSaved < savesBeforeKill && read(report[0], &value, sizeof value) == sizeof value)
            lastSaved = value;
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        while (read(report[0], &value, sizeof value) == sizeof value)
            lastSaved = value;
        close(report[0]);
        QVERIFY(lastSaved >= savesBeforeKill);

        // The store opens (the dead writer's lock is taken over) and holds every reported save, in order.
        QVERIFY(DatabaseSnapshot::passesQuickCheck(CoreDataController::storeURL()));
        CoreDataController reader;
        QCOMPARE(reader.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        const QList<CategoryDL*> saved = CategoryDL::findByPredicate(
            Predicate::beginsWith(QStringLiteral("name"), QStringLiteral("Saved ")),
            *reader.managedObjectContext());
        QVERIFY(saved.size() >= lastSaved);
        QSet<QString> names;
        for (const CategoryDL* category : saved)
            names.insert(category->name());
        for (int i = 1; i <= saved.size(); ++i)
            QVERIFY2(names.contains(QStringLiteral("Saved %1").arg(i)), qPrintable(QString::number(i)));

        // Every archive that carries a backup's name is whole.
        const QDir backups(CoreDataController::documentsDirectoryPath() + "/Backups");
        const QStringList archives = DatabaseBackup::filteredAndSortedBackupPathsFromPaths(
            backups.entryList(QDir::Files | QDir::Hidden));
        QCOMPARE(archives.isEmpty(), !withBackups);
        for (const QString& name : archives) {
            QTemporaryDir out;
            QVERIFY(
                ZipArchive::extractKnownFiles(backups.filePath(name), out.path(), {"Database.ducatelsql"}));
            QVERIFY(DatabaseSnapshot::passesQuickCheck(out.filePath("Database.ducatelsql")));
        }
    }
};

QTEST_GUILESS_MAIN(TestKilledWriter)
#include "tst_KilledWriter.moc"

