// The application shell on ten years of data: from the launcher to the main window shown and idle, and
// one save of one changed transaction followed by the refresh of every visible view. Each figure prints
// beside its floor: the raw time to open the SQLite file and read its row counts.
//
// The window is the executable's: every screen installed. "Today" is the day after the database's last
// day, so that what the window tells at launch (a budget period that ended) never depends on the
// calendar, and alerts are answered with their default button, never waited for.
//
// Runs offscreen in a temporary application folder; nothing of the user's profile is read or written.
#include "support/LargeDatabase.h"
#include "support/RatioPrinter.h"
#include "support/WindowDriving.h"

#include "model/Transaction.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/Launcher.h"
#include "shell/MainWindow.h"
#include "shell/Screens.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kRuns = 5;

// Opens the file read-only and counts the rows of every table: what any program must pay to look at it.
double rawOpenAndCountSeconds(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    QStringList tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    for (const QString& table : tables) {
        // The names are this store's own tables, read just above; quoted as identifiers.
        const QByteArray sql =
            "SELECT COUNT(*) FROM \"" + QString(table).replace('"', "\"\"").toUtf8() + "\"";
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    bench::useOwnRuntimeFolder(folder.path());

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));

    CoreDataController::setApplicationSupportFolderPathForTesting(folder.filePath("app"));
    UserDefaults::useFileForTesting(folder.filePath("defaults.ini"));
    std::printf("Writing the generated database (100,000 transactions)...\n");
    Error error;
    {
        const bench::LargeDatabase plan(1);
        if (!plan.writeStoreAt(CoreDataController::storeURL(), &error)) {
            std::fprintf(stderr, "could not write the database: %s\n",
                         qPrintable(error.localizedDescription));
            return 1;
        }
        Clock::setFixedNow(QDateTime(plan.lastDay().toQDate().addDays(1), QTime(12, 0), Qt::UTC));
    }
    Alerts::setAnswererForTesting([](const AlertRequest& request) {
        std::printf("  (alert answered: %s)\n", qPrintable(request.messageText));
        return request.defaultButton;
    });
    // The daily backup has its own benchmark; here it would only time the zip of the first save.
    UserDefaults::standard().setObject(Clock::now(), QStringLiteral("DLLastBackupTime"));

    for (int run = 0; run < kRuns; ++run)
        bench::Figures::add("raw open and count", rawOpenAndCountSeconds(CoreDataController::storeURL()));

    // Start-up runs once per process (the application delegate is one of a kind).
    {
        Screens::installAll();
        QElapsedTimer startTimer;
        startTimer.start();
        Launcher launcher(QApplication::arguments(), folder.filePath("run/tovalinder.socket"));
        launcher.start();
        QElapsedTimer limit;
        limit.start();
        while (!bench::mainWindowIsUp() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bench::drainEvents();
        if (!bench::mainWindowIsUp()) {
            std::fprintf(stderr, "the main window did not come up\n");
            return 1;
        }
        bench::Figures::add("start to window idle", startTimer.nsecsElapsed() / 1e9);

        ObjectContext& context = *AppController::shared()->managedObjectContext();
        FetchRequest request = FetchRequest::forEntity(QStringLiteral("Transaction"));
        request.fetchLimit = 1;
        Transaction* transaction = context.fetch<Transaction>(request).value(0);
        if (!transaction) {
            std::fprintf(stderr, "no transaction to change\n");
            return 1;
        }
        for (int run = 0; run < kRuns * 4; ++run) {
            transaction->setTitle(QStringLiteral("Changed %1").arg(run));
            bench::Stopwatch save("save and refresh");
            AppController::shared()->save();
            bench::drainEvents();
        }
        std::printf("\n");
        bench::printRatios(
            "The shell against the raw SQLite floor",
            {{"start to main window idle", "start to window idle", "raw open and count", 0, 0.5},
             {"save one change and refresh", "save and refresh", "raw open and count", 0, 0.020}});
        std::fflush(stdout);
        // The process ends here: the quit protocol belongs to the tests, not to this measurement. Its
        // folder goes first, as an ended process leaves it.
        bench::stopReadingTheStore();
        folder.remove();
        std::_Exit(0);
    }
}
