// The start of the real executable beside its floor, an empty main window of a program that links the
// same libraries (empty_window), each started as a process of its own on an X server of its own, turn
// about, as a person's desktop starts them:
//   - mapped: from the start of the process to its first top-level window mapped on the screen;
//   - idle: to the end of the start's work: the last moment the process was charged another clock tick
//     (10 ms) of processor time, once a second passed without one. The process's figures are whole
//     ticks, so the few microseconds of a library's worker thread waking half a second after the start
//     pass unseen; the memory given back once the window is left alone comes after that second.
//
//   bench_Launch [--transactions N] [--store FILE] [--runs N] [--beside PROGRAM] [--first-of-day]
//
// --beside times another build of the executable (an earlier one, say) in the same turns, beside the
// same floor, and prints the two builds' differences turn by turn. A check of every page of the store that
// passed spares the later starts of its day;
// --first-of-day makes each start the first of its day (the record of that check is removed before it).
// Each program's resident memory once idle is printed too.
//
// The store is written by make_large_database (or copied from FILE, a file that tool wrote) into the
// application folder of a home folder made for the run; the daily backup is marked done, so that no zip
// is timed. Needs Xvfb and dbus-daemon.
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "store/CoreDataController.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The processor time a process has used, in clock ticks, all its threads together; nullopt once it is
// gone.
std::optional<long long> processorTicks(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces; the fields counted here come after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
}

// An X server of the run's own, and a connection that sees every top-level window mapped on it.
class Display {
public:
    Display() {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        const QByteArray fd = QByteArray::number(pipe[1]);
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QString::fromLatin1(fd),
                              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1400x900x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server_.setChildProcessModifier([fd = pipe[1]] { ::fcntl(fd, F_SETFD, 0); });
        server_.start();
        ::close(pipe[1]);
        char number[16] = {};
        const ssize_t got = ::read(pipe[0], number, sizeof number - 1);
        ::close(pipe[0]);
        if (got <= 0)
            return;
        name_ = ":" + QByteArray(number).trimmed();
        connection_ = xcb_connect(name_.constData(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() {
        if (connection_)
            xcb_disconnect(connection_);
        server_.kill();
        server_.waitForFinished();
    }
    bool isUp() const { return connection_ && !xcb_connection_has_error(connection_) && root_ != 0; }
    const QByteArray& name() const { return name_; }

    // Forgets the windows mapped so far.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            free(event);
    }
    // Whether a top-level window (not a menu or a tooltip) was mapped since the last look.
    bool topLevelMapped() {
        bool mapped = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                mapped = mapped || (map->event == root_ && !map->override_redirect);
            }
            free(event);
        }
        return mapped;
    }

private:
    QProcess server_;
    QByteArray name_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

struct Start {
    double mapped = 0;
    double idle = 0;
    double residentMiB = 0; // once idle
    bool ok = false;
};

// The resident memory of a process, in MiB (VmRSS); 0 once it is gone.
double residentMiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

Start timeStart(Display& display, const QString& program) {
    display.drain();
    const QByteArray path = QFile::encodeName(program);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    const SteadyClock::time_point began = SteadyClock::now();
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0)
        return {};
    Start start;
    std::optional<SteadyClock::time_point> mapped;
    SteadyClock::time_point lastBusy = began;
    long long lastTicks = 0;
    constexpr auto kQuiet = std::chrono::seconds(1);
    constexpr auto kGiveUp = std::chrono::seconds(60);
    for (;;) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (!mapped && display.topLevelMapped())
            mapped = now;
        const std::optional<long long> ticks = processorTicks(pid);
        if (!ticks)
            break;
        if (*ticks != lastTicks) {
            lastTicks = *ticks;
            lastBusy = now;
        }
        if ((mapped && now - lastBusy >= kQuiet) || now - began > kGiveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    start.residentMiB = residentMiB(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!mapped)
        return {};
    start.mapped = secondsBetween(began, *mapped);
    start.idle = secondsBetween(began, std::max(lastBusy, *mapped));
    start.ok = true;
    return start;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians side by side, then the range of each program's runs and of the runs' own ratios (each
// start beside the floor's start of its turn).
void printLine(const char* what, const std::vector<double>& measured, const std::vector<double>& floor,
               double goal) {
    const double ratio = median(floor) > 0 ? median(measured) / median(floor) : 0;
    std::vector<double> ratios;
    for (size_t i = 0; i < measured.size() && i < floor.size(); ++i)
        ratios.push_back(floor[i] > 0 ? measured[i] / floor[i] : 0);
    const auto [fewest, most] = std::minmax_element(measured.begin(), measured.end());
    const auto [fewestFloor, mostFloor] = std::minmax_element(floor.begin(), floor.end());
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-16s %8.1f ms   floor %8.1f ms   %6.2fx  (goal %.1fx: %s)\n"
                "  %-16s %8.1f-%.1f  floor %.1f-%.1f   runs %.2f-%.2fx\n",
                what, median(measured) * 1000, median(floor) * 1000, ratio, goal,
                ratio <= goal ? "met" : "missed", "", *fewest * 1000, *most * 1000, *fewestFloor * 1000,
                *mostFloor * 1000, *lowest, *highest);
}

// The median of the differences of starts made in the same turn, and the middle half of them: a turn's
// own conditions (the machine's load, the page cache) weigh on both starts alike.
void printDifference(const char* what, const std::vector<double>& measured,
                     const std::vector<double>& beside) {
    std::vector<double> differences;
    for (size_t i = 0; i < measured.size() && i < beside.size(); ++i)
        differences.push_back((measured[i] - beside[i]) * 1000);
    if (differences.empty())
        return;
    std::sort(differences.begin(), differences.end());
    const double lowerQuarter = differences[differences.size() / 4];
    const double upperQuarter = differences[(differences.size() * 3) / 4];
    std::printf("  %-16s %+8.1f ms   middle half %+.1f to %+.1f ms\n", what, median(differences),
                lowerQuarter, upperQuarter);
}

QString besideThisProgram(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    // The children find their application folder and settings through these, and so does this process
    // when it marks the backup done.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toUtf8());
    const QString runtime = QDir(home.path()).filePath("run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QCoreApplication application(argc, argv);
    // A desktop session has its bus; without one, the libraries would start one for every process.
    QProcess sessionBus;
    sessionBus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address")});
    if (sessionBus.waitForReadyRead(5000))
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.readLine().trimmed());
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCoreApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QCommandLineParser parser;
    QCommandLineOption transactionsOption(QStringLiteral("transactions"), QStringLiteral("Transactions."),
                                          QStringLiteral("N"), QStringLiteral("100000"));
    QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("A store to copy."),
                                   QStringLiteral("FILE"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts of each program."),
                                  QStringLiteral("N"), QStringLiteral("7"));
    QCommandLineOption besideOption(
        QStringLiteral("beside"), QStringLiteral("Another build of the executable, timed in the same turns."),
        QStringLiteral("PROGRAM"));
    QCommandLineOption firstOfDayOption(
        QStringLiteral("first-of-day"),
        QStringLiteral("Each start checks the store, as the first of a day."));
    parser.addOptions({transactionsOption, storeOption, runsOption, besideOption, firstOfDayOption});
    parser.addHelpOption();
    parser.process(application);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QString appFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString storePath = QDir(appFolder).filePath(QStringLiteral("Ducatel/Database.ducatelsql"));
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    if (parser.isSet(storeOption)) {
        if (!QFile::copy(parser.value(storeOption), storePath)) {
            std::fprintf(stderr, "cannot copy the store\n");
            return 1;
        }
    } else if (QProcess::execute(
                   besideThisProgram(QStringLiteral("support/make_large_database")),
                   {storePath, QStringLiteral("--transactions"), parser.value(transactionsOption)}) != 0) {
        std::fprintf(stderr, "make_large_database failed\n");
        return 1;
    }
    UserDefaults::standard().setObject(Clock::now(), QStringLiteral("DLLastBackupTime"));
    UserDefaults::standard().synchronize();

    Display display;
    if (!display.isUp()) {
        std::fprintf(stderr, "no X server (Xvfb) could be started\n");
        return 1;
    }
    qputenv("DISPLAY", display.name());
    qputenv("QT_QPA_PLATFORM", "xcb");

    const QString floorProgram = besideThisProgram(QStringLiteral("support/empty_window"));
    const QString realProgram = besideThisProgram(QStringLiteral("../src/tovalinder"));
    const QString besideProgram = parser.value(besideOption);
    const bool firstOfDay = parser.isSet(firstOfDayOption);
    const auto start = [&](const QString& program) {
        if (firstOfDay) {
            UserDefaults::standard().removeObjectForKey(CoreDataController::kStoreCheckedKey);
            UserDefaults::standard().synchronize();
        }
        return timeStart(display, program);
    };
    std::vector<double> floorMapped, floorIdle, realMapped, realIdle, besideMapped, besideIdle;
    std::vector<double> floorResident, realResident, besideResident;
    // A first start of each fills the page cache; the runs then take turns.
    timeStart(display, floorProgram);
    timeStart(display, realProgram);
    if (!besideProgram.isEmpty())
        timeStart(display, besideProgram);
    for (int run = 0; run < runs; ++run) {
        const Start floor = timeStart(display, floorProgram);
        // The program started right after the floor's kill is the slower by a few milliseconds: with
        // another build beside, the two take that place in turn.
        const bool besideFirst = !besideProgram.isEmpty() && run % 2 == 1;
        const Start besideBefore = besideFirst ? start(besideProgram) : Start();
        const Start real = start(realProgram);
        if (!floor.ok || !real.ok) {
            std::fprintf(stderr, "a start did not map its window (floor %d, real %d)\n", floor.ok, real.ok);
            return 1;
        }
        floorMapped.push_back(floor.mapped);
        floorIdle.push_back(floor.idle);
        realMapped.push_back(real.mapped);
        realIdle.push_back(real.idle);
        floorResident.push_back(floor.residentMiB);
        realResident.push_back(real.residentMiB);
        if (besideProgram.isEmpty())
            continue;
        const Start beside = besideFirst ? besideBefore : start(besideProgram);
        if (!beside.ok) {
            std::fprintf(stderr, "a start of %s did not map its window\n", qPrintable(besideProgram));
            return 1;
        }
        besideMapped.push_back(beside.mapped);
        besideIdle.push_back(beside.idle);
        besideResident.push_back(beside.residentMiB);
    }
    std::printf("The start of tovalinder against an empty window of the same libraries (medians of %d)\n",
                runs);
    printLine("window mapped", realMapped, floorMapped, 1.5);
    printLine("process idle", realIdle, floorIdle, 2.0);
    std::printf("  %-16s %8.1f MiB  floor %8.1f MiB\n", "resident, idle", median(realResident),
                median(floorResident));
    if (!besideProgram.isEmpty()) {
        std::printf("%s in the same turns\n", qPrintable(besideProgram));
        printLine("window mapped", besideMapped, floorMapped, 1.5);
        printLine("process idle", besideIdle, floorIdle, 2.0);
        std::printf("  %-16s %8.1f MiB\n", "resident, idle", median(besideResident));
        std::printf("tovalinder less %s, turn by turn\n", qPrintable(besideProgram));
        printDifference("window mapped", realMapped, besideMapped);
        printDifference("process idle", realIdle, besideIdle);
    }
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    return 0;
}
