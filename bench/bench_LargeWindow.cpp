// The real main window, every screen installed, on the generated database of ten years: what a person
// waits for and what the process holds, each beside its floor, the same read, sum or write done in raw
// SQLite (or, for memory, the bytes the same values take there).
//
//   bench_LargeWindow [--transactions N] [--store PATH]
//
// The store is written by make_large_database in a process of its own (or copied from PATH, a file that
// tool wrote), so that the memory figures are the window's alone. "Today" is the day after the
// database's last day, noon UTC, so that no notice of a budget period depends on the calendar; alerts
// are answered with their default button and counted. Runs offscreen in a temporary application folder.
#include "bench/support/BankFiles.h"
#include "bench/support/GeneratedStore.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/RatioPrinter.h"
#include "bench/support/RawRows.h"
#include "bench/support/WindowDriving.h"

#include "import/OFXReader.h"
#include "model/Transaction.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/Launcher.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/Screens.h"
#include "shell/sidebar/SidebarModel.h"
#include "store/CoreDataController.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTable.h"
#include "widgets/Alerts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRuns = 5;

double elapsedSeconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// The file and its companions leave the page cache, as after a restart of the computer.
void evictFromCache(const QString& path) {
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        if (descriptor < 0)
            continue;
        ::fdatasync(descriptor);
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        ::close(descriptor);
    }
}

// Bytes handed out by malloc now.
double heapMiB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A read-only raw connection to the store: the floors.
class RawStore {
public:
    explicit RawStore(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~RawStore() { sqlite3_close(db_); }
    explicit operator bool() const { return db_ != nullptr; }

    // Steps through every row, touching every column's bytes; the seconds and the bytes read.
    double read(const char* sql, qint64 bind = 0, qint64* bytes = nullptr) const {
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db_));
            return 0;
        }
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_int64(statement, 1, bind);
        qint64 total = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                sqlite3_column_text(statement, column);
                total += sqlite3_column_bytes(statement, column);
            }
        sqlite3_finalize(statement);
        if (bytes)
            *bytes = total;
        return elapsedSeconds(timer);
    }
    QString text(const char* sql) const { return bench::rawText(db_, sql); }

private:
    sqlite3* db_ = nullptr;
};

// One title written in its own transaction, on a copy of the store: what any program pays for a save.
double rawTitleWrite(const QString& path, int run) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* statement = nullptr;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "UPDATE \"Transaction\" SET title = ? WHERE _pk = 1", -1, &statement, nullptr);
    const QByteArray title = QByteArray("Changed ") + QByteArray::number(run);
    sqlite3_bind_text(statement, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = elapsedSeconds(timer);
    sqlite3_close(db);
    return seconds;
}

// Events and the work the window handed to other threads, for a while.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

MainWindow* window() {
    return bench::mainWindow();
}

// Times the click on a sidebar row until the window is idle again; false when the row is missing. A long
// list shows its newest days at once and reads its older rows off the main thread once the person scrolls
// toward its end: scrolled to the end at once, the time from the click until it is whole, and the longest
// the window spent on one event meanwhile (taking them in), are figures of their own.
bool timeSidebarClick(const QString& title, const std::string& figure) {
    QElapsedTimer timer;
    timer.start();
    if (!bench::clickSidebarRow(title))
        return false;
    bench::drainEvents();
    bench::Figures::add(figure, elapsedSeconds(timer));
    TransactionsTable* table = bench::shownTable();
    auto* list = table ? qobject_cast<TransactionListModel*>(table->model()) : nullptr;
    double longest = 0;
    if (list)
        bench::scrollToTheEnd(table);
    while (list && !list->isWhole() && timer.elapsed() < 120000) {
        QElapsedTimer event;
        event.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, elapsedSeconds(event));
    }
    bench::Figures::add(figure + " whole", elapsedSeconds(timer));
    bench::Figures::add(figure + " longest event", longest);
    return true;
}

// A goal of 0: none at this size.
void printMemory(const char* what, double measured, double floor, double goal) {
    std::printf("  %-44s %8.1f MiB   floor %7.1f MiB   %5.2fx", what, measured, floor,
                floor > 0 ? measured / floor : 0.0);
    if (goal > 0)
        std::printf("  (goal %.0f MiB: %s)", goal, measured <= goal ? "met" : "missed");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    bench::useOwnRuntimeFolder(folder.path());

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QCommandLineParser parser;
    const QCommandLineOption transactionsOption(QStringLiteral("transactions"),
                                                QStringLiteral("Transactions."), QStringLiteral("number"),
                                                QStringLiteral("100000"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
                                         QStringLiteral("A store make_large_database wrote."),
                                         QStringLiteral("path"));
    parser.addOptions({transactionsOption, storeOption});
    parser.process(application);
    int transactions = parser.value(transactionsOption).toInt();

    CoreDataController::setApplicationSupportFolderPathForTesting(folder.filePath("app"));
    UserDefaults::useFileForTesting(folder.filePath("defaults.ini"));
    const QString storePath = CoreDataController::storeURL();
    QDir().mkpath(QFileInfo(storePath).path());
    QString written = parser.value(storeOption);
    if (written.isEmpty()) {
        std::printf("Writing the generated database (%d transactions)...\n", transactions);
        std::fflush(stdout);
        written = bench::storeFromGenerator(folder.path(), transactions);
    }
    if (written.isEmpty() || !QFile::copy(written, storePath)) {
        std::fprintf(stderr, "no store to open\n");
        return 1;
    }
    const QString floorCopy = folder.filePath("floor.store");
    QFile::copy(storePath, floorCopy);

    QString largestAccount;
    QString smallestAccount;
    QString lastDay;
    {
        const RawStore raw(storePath);
        largestAccount =
            raw.text("SELECT a.name FROM Account a JOIN (SELECT account, count(*) AS n FROM "
                     "\"Transaction\" GROUP BY account ORDER BY n DESC LIMIT 1) b ON a._pk = b.account");
        smallestAccount =
            raw.text("SELECT a.name FROM Account a JOIN (SELECT account, count(*) AS n FROM "
                     "\"Transaction\" GROUP BY account ORDER BY n ASC LIMIT 1) b ON a._pk = b.account");
        lastDay = raw.text("SELECT max(date) FROM \"Transaction\"");
        // A given store says itself how large it is; the goals follow its size.
        transactions = raw.text("SELECT count(*) FROM \"Transaction\"").toInt();
    }
    const QDate today = QDate::fromString(lastDay.left(10), Qt::ISODate).addDays(1);
    Clock::setFixedNow(QDateTime(today.isValid() ? today : QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    int alerts = 0;
    Alerts::setAnswererForTesting([&alerts](const AlertRequest& request) {
        ++alerts;
        std::printf("  (alert answered: %s)\n", qPrintable(request.messageText));
        return request.defaultButton;
    });
    // The daily backup has its own benchmark; here it would only time the zip of the first save.
    UserDefaults::standard().setObject(Clock::now(), QStringLiteral("DLLastBackupTime"));

    // The launch, from a store not in the page cache, beside the raw open and count of every table.
    for (int run = 0; run < kRuns; ++run) {
        evictFromCache(storePath);
        QElapsedTimer timer;
        timer.start();
        const RawStore raw(storePath);
        const QStringList tables =
            raw.text("SELECT group_concat(name, ',') FROM sqlite_master WHERE type = 'table'").split(u',');
        for (const QString& table : tables) {
            const QByteArray sql =
                "SELECT count(*) FROM \"" + QString(table).replace('"', "\"\"").toUtf8() + "\"";
            raw.read(sql.constData());
        }
        bench::Figures::add("raw uncached open and count", elapsedSeconds(timer));
    }
    malloc_trim(0);
    const double memoryBeforeLaunch = bench::residentMiB();

    Screens::installAll();
    evictFromCache(storePath);
    QElapsedTimer launchTimer;
    launchTimer.start();
    Launcher launcher(QApplication::arguments().mid(0, 1), folder.filePath("run/tovalinder.socket"));
    launcher.start();
    while (!bench::mainWindowIsUp() && launchTimer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    bench::drainEvents();
    if (!bench::mainWindowIsUp()) {
        std::fprintf(stderr, "the main window did not come up\n");
        return 1;
    }
    bench::Figures::add("launch uncached", elapsedSeconds(launchTimer));
    window()->resize(1100, 640);
    settle(1500);

    const RawStore raw(storePath);
    const qint64 largestAccountRow = raw.text(QStringLiteral("SELECT _pk FROM Account WHERE name = '%1'")
                                                  .arg(QString(largestAccount).replace('\'', "''"))
                                                  .toUtf8()
                                                  .constData())
                                         .toLongLong();

    // The sidebar's first build on the main thread, beside the raw sum of every account's amounts.
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            SidebarModel model(*AppController::shared()->managedObjectContext());
            bench::Figures::add("sidebar first build", elapsedSeconds(timer));
        }
        bench::Figures::add("raw account sums", raw.read("SELECT account, amount FROM \"Transaction\""));
        settle(200);
    }

    for (int run = 0; run < kRuns; ++run) {
        if (!timeSidebarClick(largestAccount, "select largest account") ||
            !timeSidebarClick(QStringLiteral("All Accounts"), "select All Accounts")) {
            std::fprintf(stderr, "the sidebar has no row for the account or for All Accounts\n");
            return 1;
        }
        settle(100);
        bench::Figures::add("raw all order values",
                            raw.read("SELECT _pk, date, sortKey FROM \"Transaction\""));
        bench::Figures::add(
            "raw account rows",
            raw.read("SELECT _pk, date, sortKey, amount FROM \"Transaction\" WHERE account = ?",
                     largestAccountRow));
    }

    // The same account with its balance column shown: its running balances are computed at the switch.
    UserDefaults::standard().setObject(true, QStringLiteral("DLShowBalanceColumn"));
    for (int run = 0; run < kRuns; ++run) {
        if (!timeSidebarClick(largestAccount, "select largest account, balances") ||
            !timeSidebarClick(QStringLiteral("All Accounts"), "select All Accounts again"))
            return 1;
        settle(100);
    }
    UserDefaults::standard().setObject(false, QStringLiteral("DLShowBalanceColumn"));

    // One row down in All Accounts, from the first row.
    if (TransactionsTable* table = bench::shownTable()) {
        table->setFocus();
        table->selectRow(0);
        bench::drainEvents();
        for (int run = 0; run < kRuns * 4; ++run) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(table, Qt::Key_Down);
            bench::drainEvents();
            bench::Figures::add("row move", elapsedSeconds(timer));
            bench::Figures::add("raw one row",
                                raw.read("SELECT * FROM \"Transaction\" WHERE _pk = ?", 1 + run));
        }
    } else {
        std::fprintf(stderr, "All Accounts shows no list\n");
    }

    // A title changed and saved while All Accounts shows, beside one raw write of a title.
    {
        ObjectContext& context = *AppController::shared()->managedObjectContext();
        FetchRequest request = FetchRequest::forEntity(QStringLiteral("Transaction"));
        request.fetchLimit = 1;
        Transaction* transaction = context.fetch<Transaction>(request).value(0);
        for (int run = 0; transaction && run < kRuns * 4; ++run) {
            transaction->setTitle(QStringLiteral("Changed %1").arg(run));
            QElapsedTimer timer;
            timer.start();
            AppController::shared()->save();
            bench::drainEvents();
            bench::Figures::add("save a title", elapsedSeconds(timer));
            bench::Figures::add("raw title write", rawTitleWrite(floorCopy, run));
        }
    }

    // A search over All Accounts, ended while it runs: the time until the list is back and idle.
    for (int run = 0; run < kRuns; ++run) {
        QLineEdit* field = window()->toolbar()->searchField();
        field->setFocus();
        field->setText(QStringLiteral("store %1").arg(run));
        QTest::keyClick(field, Qt::Key_Return);
        QElapsedTimer timer;
        timer.start();
        field->clear();
        QTest::keyClick(field, Qt::Key_Return);
        bench::drainEvents();
        bench::Figures::add("cancel a search", elapsedSeconds(timer));
        bench::Figures::add("raw all order values",
                            raw.read("SELECT _pk, date, sortKey FROM \"Transaction\""));
        settle(300);
    }

    // The window gives memory back by itself once it has been left alone for a moment; the bench waits
    // for that rather than trimming the heap on the window's behalf.
    settle(3000);
    const double idleMemory = bench::residentMiB();
    const double idleHeapMiB = heapMiB();
    const double idleSqliteMiB = double(sqlite3_memory_used()) / (1024.0 * 1024.0);
    // The same with the smallest account shown instead of All Accounts: the difference is what the list
    // of every transaction holds.
    double idleSmallAccountMiB = 0;
    if (bench::clickSidebarRow(smallestAccount)) {
        settle(3000);
        idleSmallAccountMiB = bench::residentMiB();
    }

    // 100,000 transactions as records in a context of their own.
    double recordsMiB = 0;
    double recordsSqliteMiB = 0; // of which the pages the context's own connection keeps
    double recordsFloorMiB = 0;
    {
        std::unique_ptr<ObjectContext> context =
            AppController::shared()->managedObjectContext()->store().newContext();
        malloc_trim(0);
        const double before = heapMiB();
        const sqlite3_int64 sqliteBefore = sqlite3_memory_used();
        FetchRequest request = FetchRequest::forEntity(QStringLiteral("Transaction"));
        request.fetchLimit = 100000;
        const QList<Transaction*> records = context->fetch<Transaction>(request);
        const double scale = 100000.0 / double(std::max<qsizetype>(1, records.size()));
        recordsMiB = (heapMiB() - before) * scale;
        recordsSqliteMiB = double(sqlite3_memory_used() - sqliteBefore) / (1024.0 * 1024.0) * scale;
        qint64 bytes = 0;
        raw.read("SELECT * FROM \"Transaction\" LIMIT 100000", 0, &bytes);
        recordsFloorMiB = double(bytes) / (1024.0 * 1024.0);
    }

    // The OFX reader's peak on a file of about 10 MB, beside the file's own size.
    double ofxPeakRatio = 0;
    double ofxResultRatio = 0; // what the lines read hold, once the reader is done
    {
        const QString path = folder.filePath("statement.ofx");
        {
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(bench::makeOFX(50000));
        }
        const double fileMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        malloc_trim(0);
        const double before = bench::residentMiB();
        const double heapBefore = heapMiB();
        bench::resetPeakResident();
        {
            const ActivityDictionary result = OFXReader::readFileForTransactions(path);
            ofxPeakRatio = (bench::peakResidentMiB() - before) / fileMiB;
            ofxResultRatio = (heapMiB() - heapBefore) / fileMiB;
        }
    }

    std::printf("\n");
    bench::printRatios(
        QStringLiteral("The real window on %1 transactions against raw SQLite")
            .arg(transactions)
            .toStdString(),
        {{"select All Accounts", "select All Accounts", "raw all order values", 0,
          transactions > 100000 ? 0.200 : 0.050},
         {"  the list whole (older rows read apart)", "select All Accounts whole", "raw all order values", 0,
          0},
         {"  longest event meanwhile", "select All Accounts longest event", "", 0, 0.016},
         {"select the largest account", "select largest account", "raw account rows", 0, 0.050},
         {"  the list whole (older rows read apart)", "select largest account whole", "raw account rows", 0,
          0},
         {"  longest event meanwhile", "select largest account longest event", "", 0, 0.016},
         {"  with its balance column shown", "select largest account, balances", "raw account rows", 0,
          0.050},
         {"  the list whole (older rows read apart)", "select largest account, balances whole",
          "raw account rows", 0, 0},
         {"  longest event meanwhile", "select largest account, balances longest event", "", 0, 0.016},
         {"move the selection one row", "row move", "raw one row", 0, 0.016},
         {"save a title edit in All Accounts", "save a title", "raw title write", 0, 0.020},
         {"launch to idle, store not cached", "launch uncached", "raw uncached open and count", 0,
          transactions > 100000 ? 0 : 0.500},
         {"sidebar's first build (main thread)", "sidebar first build", "raw account sums", 0, 0.020},
         {"cancel a search", "cancel a search", "raw all order values", 0, 0.100}});
    printMemory("application idle, resident", idleMemory, memoryBeforeLaunch,
                transactions > 100000 ? 0 : 100);
    std::printf("  %-44s %8.1f MiB   of which SQLite %.1f MiB\n", "  heap in use when idle", idleHeapMiB,
                idleSqliteMiB);
    std::printf("  %-44s %8.1f MiB   (All Accounts' list: %.1f MiB)\n", "  idle, the smallest account shown",
                idleSmallAccountMiB, idleMemory - idleSmallAccountMiB);
    printMemory("100,000 transactions as records", recordsMiB, recordsFloorMiB, 100);
    std::printf("  %-44s %8.1f MiB\n", "  of which its connection's page cache", recordsSqliteMiB);
    std::printf("  %-44s %8.2fx  (goal 3x: %s; the lines read hold %.2fx)\n",
                "OFX reader, peak memory / file size", ofxPeakRatio, ofxPeakRatio <= 3 ? "met" : "missed",
                ofxResultRatio);
    std::printf("  alerts answered: %d\n", alerts);
    std::fflush(stdout);
    // The process ends here: the quit protocol belongs to the tests, not to this measurement. Its folder
    // goes first, as an ended process leaves it.
    bench::stopReadingTheStore();
    folder.remove();
    std::_Exit(0);
}
