// The first touches of the real main window, each in a process that touched nothing before: the first
// click on a row, the first editor opened, the first save of an edit, the first visit of another account
// and the first visit back to All Accounts, each beside the later touches of the same kind in the same run.
// A touch's figure is the longest event the main thread handled from the touch until the process is idle
// again: the longest the window could not answer a person.
//
//   bench_FirstTouch [--transactions N] [--store PATH] [--runs N] [--early]
//
// The store is written once by make_large_database (or taken from PATH, a file that tool wrote); every run
// of every sequence is this program started again on a copy of it, which launches the window as the
// executable does, waits until the start's work is done (no processor time used for a moment; with
// --early, only until the window shows), then touches. Runs offscreen unless QT_QPA_PLATFORM names another
// platform (xcb on Xvfb for a real window).
#include "bench/support/GeneratedStore.h"
#include "bench/support/RawRows.h"
#include "bench/support/TimedApplication.h"
#include "bench/support/WindowDriving.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/Launcher.h"
#include "shell/MainWindow.h"
#include "shell/Screens.h"
#include "store/CoreDataController.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionListModel.h"
#include "transactions/TransactionsTable.h"
#include "widgets/Alerts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

constexpr int kLaterTouches = 5;

// The touches of one sequence, in the order a run makes them; each sequence runs in processes of its own.
const char* const kListSequence = "list";
const char* const kSidebarSequence = "sidebar";

const char* const kClickRow = "click a row";
const char* const kOpenEditor = "open the editor (Return)";
const char* const kSaveEdit = "save an edit (Return)";
const char* const kVisitAccount = "visit the largest account";
const char* const kVisitAll = "visit All Accounts again";

double secondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// ---- The child: one process, one sequence of touches

// The processor time this process has used, all its threads, in clock ticks.
long long processorTicks() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13 ? 0 : fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
}

// Runs the event loop (sleeping while there is nothing to do) until the process has used no processor time
// for `quietMilliseconds`, or for `limitMilliseconds` at most.
void waitUntilIdle(int quietMilliseconds = 400, int limitMilliseconds = 60000) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    long long ticks = processorTicks();
    while (quiet.elapsed() < quietMilliseconds && total.elapsed() < limitMilliseconds) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        const long long now = processorTicks();
        if (now != ticks) {
            ticks = now;
            quiet.restart();
        }
    }
}

// The monotonic clock, in seconds, as perf's "-k CLOCK_MONOTONIC" stamps its samples.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One touch: the action, then the window left to itself until the process is idle. Prints one line of tab-
// separated fields: "touch", its name, its index (0 for the first), the longest event's seconds, the seconds
// until the action's own events were handled, the longest event's receiver and type, its processor seconds,
// then on the monotonic clock when the touch began and ended and when its longest event began, so that a
// profile recorded with "perf record -k CLOCK_MONOTONIC" can be cut to one touch or one event.
void touch(const char* name, int index, const std::function<void()>& action) {
    bench::TimedApplication::resetLongestEvent();
    const double began = monotonicSeconds();
    QElapsedTimer timer;
    timer.start();
    action();
    bench::drainEvents();
    const double response = secondsOf(timer);
    waitUntilIdle();
    const bench::TimedApplication::LongestEvent longest = bench::TimedApplication::longestEvent();
    std::printf("touch\t%s\t%d\t%.6f\t%.6f\t%s\t%.6f\t%.6f\t%.6f\t%.6f\n", name, index, longest.seconds,
                response, qPrintable(longest.what), longest.processorSeconds, began, monotonicSeconds(),
                longest.began);
    std::fflush(stdout);
}

EditViewController* shownEditor() {
    for (EditViewController* editor : bench::mainWindow()->findChildren<EditViewController*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Clicks a row, opens its editor, types a new title and saves it with Return, as a person does: the first
// of each is the first touch of its kind, the later ones are made on other rows.
bool touchTheList() {
    TransactionsTable* table = bench::shownTable();
    if (!table)
        return false;
    for (int index = 0; index <= kLaterTouches; ++index) {
        const QModelIndex cell = table->model()->index(2 + index, TransactionListModel::DateColumn);
        if (!cell.isValid())
            return false;
        touch(kClickRow, index, [&] {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        });
        touch(kOpenEditor, index, [&] { QTest::keyClick(table, Qt::Key_Return); });
        EditViewController* editor = shownEditor();
        if (!editor)
            return false;
        editor->titleField()->selectAll();
        QTest::keyClicks(editor->titleField(), QStringLiteral("Changed %1").arg(index));
        waitUntilIdle();
        touch(kSaveEdit, index, [&] { QTest::keyClick(editor->titleField(), Qt::Key_Return); });
    }
    return true;
}

// Visits the largest account, then All Accounts again, by their sidebar rows; each list is scrolled to its
// end and waited for until it is whole.
bool touchTheSidebar(const QString& largestAccount) {
    bool found = true;
    const auto visit = [&found](const QString& title) {
        found = found && bench::clickSidebarRow(title);
        bench::drainEvents();
        TransactionsTable* table = bench::shownTable();
        const auto* list = table ? qobject_cast<const TransactionListModel*>(table->model()) : nullptr;
        if (list)
            bench::scrollToTheEnd(table);
        QElapsedTimer limit;
        limit.start();
        while (list && !list->isWhole() && limit.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    for (int index = 0; found && index <= kLaterTouches; ++index) {
        touch(kVisitAccount, index, [&] { visit(largestAccount); });
        touch(kVisitAll, index, [&] { visit(QStringLiteral("All Accounts")); });
    }
    return found;
}

// `runtime` is the process's own runtime folder, removed with the store's copy before the process ends.
int runSequence(const QString& sequence, const QString& written, bool early, QTemporaryDir& runtime) {
    QTemporaryDir folder;
    CoreDataController::setApplicationSupportFolderPathForTesting(folder.filePath("app"));
    UserDefaults::useFileForTesting(folder.filePath("defaults.ini"));
    const QString storePath = CoreDataController::storeURL();
    QDir().mkpath(QFileInfo(storePath).path());
    if (!QFile::copy(written, storePath)) {
        std::fprintf(stderr, "no store to open\n");
        return 1;
    }
    QString largestAccount;
    QString lastDay;
    {
        sqlite3* raw = bench::openRaw(storePath);
        largestAccount = bench::rawText(
            raw, "SELECT a.name FROM Account a JOIN (SELECT account, count(*) AS n FROM "
                 "\"Transaction\" GROUP BY account ORDER BY n DESC LIMIT 1) b ON a._pk = b.account");
        lastDay = bench::rawText(raw, "SELECT max(date) FROM \"Transaction\"");
        sqlite3_close(raw);
    }
    // Today is the day after the last transaction, so that no notice depends on the calendar; alerts take
    // their default button; the daily backup counts as done, so that no zip is timed with a save.
    const QDate today = QDate::fromString(lastDay.left(10), Qt::ISODate).addDays(1);
    Clock::setFixedNow(QDateTime(today.isValid() ? today : QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    Alerts::setAnswererForTesting([](const AlertRequest& request) {
        std::fprintf(stderr, "alert answered: %s\n", qPrintable(request.messageText));
        return request.defaultButton;
    });
    UserDefaults::standard().setObject(Clock::now(), QStringLiteral("DLLastBackupTime"));

    Screens::installAll();
    Launcher launcher(QApplication::arguments().mid(0, 1), folder.filePath("run/tovalinder.socket"));
    launcher.start();
    QElapsedTimer limit;
    limit.start();
    while (!bench::mainWindowIsUp() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!bench::mainWindowIsUp()) {
        std::fprintf(stderr, "the main window did not come up\n");
        return 1;
    }
    bench::mainWindow()->resize(1100, 640);
    if (early)
        bench::drainEvents();
    else
        waitUntilIdle(1000);

    const bool touched =
        sequence == QLatin1String(kListSequence) ? touchTheList() : touchTheSidebar(largestAccount);
    if (!touched) {
        std::fprintf(stderr, "the window has no list, row, editor or sidebar row to touch\n");
        return 1;
    }
    std::fflush(stdout);
    // The quit protocol belongs to the tests, not to this measurement; the folders go first, as an ended
    // process leaves them (at a million transactions each holds a copy of 375 MB).
    bench::stopReadingTheStore();
    folder.remove();
    runtime.remove();
    std::_Exit(0);
}

// ---- The parent: the runs, and their figures side by side

// The longest events of one kind of touch: the first of each run and the later ones, in wall time and in the
// main thread's processor time.
struct Measured {
    std::vector<double> first;
    std::vector<double> firstProcessor;
    std::vector<double> later;
    std::vector<double> laterProcessor;
    std::map<QString, int> firstLongestWhat;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : QString();
}

bool runChild(const QString& sequence, const QString& store, bool early,
              std::map<std::string, Measured>& measured) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--sequence"), sequence, QStringLiteral("--store"), store};
    if (early)
        arguments.append(QStringLiteral("--early"));
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 7 || fields[0] != "touch")
            continue;
        Measured& figures = measured[fields[1].toStdString()];
        if (fields[2].toInt() == 0) {
            figures.first.push_back(fields[3].toDouble());
            figures.firstProcessor.push_back(fields[6].toDouble());
            ++figures.firstLongestWhat[QString::fromUtf8(fields[5])];
        } else {
            figures.later.push_back(fields[3].toDouble());
            figures.laterProcessor.push_back(fields[6].toDouble());
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    bench::useOwnRuntimeFolder(folder.path());

    bench::TimedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QCommandLineParser parser;
    const QCommandLineOption transactionsOption(QStringLiteral("transactions"),
                                                QStringLiteral("Transactions."), QStringLiteral("number"),
                                                QStringLiteral("100000"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
                                         QStringLiteral("A store make_large_database wrote."),
                                         QStringLiteral("path"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Processes of each sequence."),
                                        QStringLiteral("number"), QStringLiteral("5"));
    const QCommandLineOption sequenceOption(QStringLiteral("sequence"),
                                            QStringLiteral("Runs one sequence of touches in this process."),
                                            QStringLiteral("name"));
    const QCommandLineOption earlyOption(
        QStringLiteral("early"),
        QStringLiteral("The first touch as soon as the window shows, while the start's work still runs."));
    parser.addOptions({transactionsOption, storeOption, runsOption, sequenceOption, earlyOption});
    parser.process(application);
    if (parser.isSet(sequenceOption))
        return runSequence(parser.value(sequenceOption), parser.value(storeOption), parser.isSet(earlyOption),
                           folder);

    QString store = parser.value(storeOption);
    if (store.isEmpty()) {
        std::printf("Writing the generated database (%d transactions)...\n",
                    parser.value(transactionsOption).toInt());
        std::fflush(stdout);
        store = bench::storeFromGenerator(folder.path(), parser.value(transactionsOption).toInt());
    }
    if (store.isEmpty() || !QFile::exists(store)) {
        std::fprintf(stderr, "no store to open\n");
        return 1;
    }
    int transactions = 0;
    {
        sqlite3* raw = bench::openRaw(store);
        transactions = bench::rawText(raw, "SELECT count(*) FROM \"Transaction\"").toInt();
        sqlite3_close(raw);
    }

    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QString loadBefore = loadAverage();
    std::map<std::string, Measured> measured;
    for (int run = 0; run < runs; ++run)
        for (const char* sequence : {kListSequence, kSidebarSequence})
            if (!runChild(QString::fromLatin1(sequence), store, parser.isSet(earlyOption), measured)) {
                std::fprintf(stderr, "the run of the sequence \"%s\" failed\n", sequence);
                return 1;
            }

    const double goal = transactions > 100000 ? 0.050 : 0.016;
    std::printf(
        "\nFirst touches of the window on %d transactions, each in a fresh process, %s (%d runs; load "
        "%s before, %s after)\n",
        transactions,
        parser.isSet(earlyOption) ? "the first as soon as the window shows" : "once the start is idle", runs,
        qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf(
        "  the longest event, in ms: its wall time median (max) [the main thread's processor time]\n");
    std::printf("  %-28s %-24s %-24s %s\n", "touch", "first", "later", "goal for the first");
    const auto column = [](const std::vector<double>& wall, const std::vector<double>& processor) {
        char text[48];
        std::snprintf(text, sizeof text, "%.1f (%.1f) [%.1f]", median(wall) * 1000, largest(wall) * 1000,
                      median(processor) * 1000);
        return std::string(text);
    };
    for (const char* name : {kClickRow, kOpenEditor, kSaveEdit, kVisitAccount, kVisitAll}) {
        const Measured& figures = measured[name];
        std::printf("  %-28s %-24s %-24s %.0f ms: %s\n", name,
                    column(figures.first, figures.firstProcessor).c_str(),
                    column(figures.later, figures.laterProcessor).c_str(), goal * 1000,
                    largest(figures.first) <= goal ? "met" : "missed");
        for (const auto& [what, count] : figures.firstLongestWhat)
            std::printf("      the first's longest event %dx: %s\n", count, qPrintable(what));
    }
    std::fflush(stdout);
    return 0;
}
