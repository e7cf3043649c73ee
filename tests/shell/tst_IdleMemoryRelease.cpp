// What the window holds once the person leaves it alone: the main connection's page cache is bounded
// however much of a large store is read, and given back after a moment without keys or clicks.

#include "ShellFixture.h"

#include "bench/support/LargeDatabase.h"
#include "platform/data/ObjectContext.h"
#include "shell/IdleMemoryRelease.h"

#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

using namespace shelltest;

namespace {
int cacheBytes(ObjectContext& context) {
    int used = 0;
    int highest = 0;
    sqlite3_db_status(context.connection(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used;
}

// Reads every row of every table through the connection, as the screens' lists and sums do.
void readEverything(ObjectContext& context) {
    sqlite3* db = context.connection();
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'index')", -1, &tables,
                       nullptr);
    QStringList names;
    while (sqlite3_step(tables) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))));
    sqlite3_finalize(tables);
    for (const QString& name : names) {
        sqlite3_stmt* rows = nullptr;
        const QByteArray sql = "SELECT * FROM \"" + QString(name).replace('"', "\"\"").toUtf8() + "\"";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) == SQLITE_OK)
            while (sqlite3_step(rows) == SQLITE_ROW) {
            }
        sqlite3_finalize(rows);
    }
}
} // namespace

class TestIdleMemoryRelease : public QObject {
    Q_OBJECT
private slots:
    void theWindowsConnectionHoldsLittleAndGivesItBackWhenLeftAlone() {
        Profile profile;
        bench::LargeDatabaseShape shape;
        shape.transactions = 40000;
        Error error;
        QVERIFY2(bench::LargeDatabase(7, shape).writeStoreAt(CoreDataController::storeURL(), &error),
                 qPrintable(error.localizedDescription));
        QVERIFY(QFileInfo(CoreDataController::storeURL()).size() > 12 * 1024 * 1024);

        CoreDataController controller;
        QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        ObjectContext& context = *controller.managedObjectContext();
        QCOMPARE(ObjectContext::mainContext(), &context);
        readEverything(context);
        const int held = cacheBytes(context);
        QVERIFY2(held > 1024 * 1024 && held <= 9 * 1024 * 1024, qPrintable(QString::number(held)));

        QWidget window;
        window.show();
        IdleMemoryRelease release(nullptr, 600);
        QSignalSpy released(&release, &IdleMemoryRelease::released);
        release.schedule();
        // Keys pressed meanwhile put the release off: nothing is given back while the person works.
        for (int key = 0; key < 8; ++key) { // longer in all than the moment waited for
            QTest::qWait(200);
            QTest::keyClick(&window, Qt::Key_A);
        }
        QCOMPARE(released.count(), 0);
        QCOMPARE(cacheBytes(context), held);

        QVERIFY(released.wait(5000));
        QVERIFY2(cacheBytes(context) < held / 4, qPrintable(QString::number(cacheBytes(context))));
        // The connection reads on as before.
        readEverything(context);
        QVERIFY(cacheBytes(context) > 0);
        QCOMPARE(released.count(), 1);
    }
};

QTEST_MAIN(TestIdleMemoryRelease)
#include "tst_IdleMemoryRelease.moc"
