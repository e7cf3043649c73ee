/*
 * Runs the registered benchmarks, gathers their times by name in one table shared by the whole
 * process, then prints chosen means beside their floors and goals. The reporter and the Stopwatch
 * scopes both add to that table, and the ratios are looked up in it only once the run is over. A
 * name in a Ratio must therefore match a recorded name exactly, or its line is left out. The table
 * has no lock, so measurements must be added from one thread at a time.
 */
#include "bench/support/RatioPrinter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace bench {

namespace {
// A static inside the function exists by its first use, whichever source file that use comes from.
std::map<std::string, std::pair<double, int>>& measurements() {
    static std::map<std::string, std::pair<double, int>> figures; // name -> total seconds, runs
    return figures;
}

// Seconds in the unit that gives a few digits before the point.
std::string duration(double seconds) {
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Keeps every run's real time per iteration, and counts the runs whose work went wrong, while printing the
// console report as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A failed run adds no time, so it can't distort the mean. Aggregate runs (the mean or
            // median of repetitions) are passed over, as they would count the same measurements
            // again. The adjusted time is in the run's own unit: 12.4 with a millisecond
            // multiplier of 1000 is stored as 0.0124 s.
            if (run.error_occurred)
                ++failedRuns;
            else if (run.run_type == Run::RT_Iteration)
                Figures::add(run.benchmark_name(),
                             run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int failedRuns = 0;
};
} // namespace

void Figures::add(const std::string& name, double seconds) {
    auto& entry = measurements()[name];
    entry.first += seconds;
    entry.second += 1;
}

double Figures::mean(const std::string& name) {
    // Looks up with find, since operator[] would add an empty entry for every name asked about.
    const auto found = measurements().find(name);
    return found == measurements().end() || found->second.second == 0
               ? 0
               : found->second.first / found->second.second;
}

Stopwatch::~Stopwatch() {
    Figures::add(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
}

void printRatio(const std::string& what, double measuredSeconds, double floorSeconds, double goal,
                double goalSeconds) {
    std::string line = what;
    // Pads short names to 36 characters so the figures line up; a longer name keeps its full
    // length.
    line.resize(std::max<size_t>(line.size(), 36), ' ');
    char figures[96];
    if (floorSeconds > 0)
        std::snprintf(figures, sizeof figures, " %11s   floor %11s  %7.2fx",
                      duration(measuredSeconds).c_str(), duration(floorSeconds).c_str(),
                      measuredSeconds / floorSeconds);
    else
        std::snprintf(figures, sizeof figures, " %11s", duration(measuredSeconds).c_str());
    line += figures;
    char verdict[64];
    if (goal > 0 && floorSeconds > 0) {
        // A ratio equal to its goal is met, whereas a time equal to its goal below is missed.
        std::snprintf(verdict, sizeof verdict, "  (goal %gx: %s)", goal,
                      measuredSeconds / floorSeconds <= goal ? "met" : "missed");
        line += verdict;
    }
    if (goalSeconds > 0) {
        std::snprintf(verdict, sizeof verdict, "  (goal under %s: %s)", duration(goalSeconds).c_str(),
                      measuredSeconds < goalSeconds ? "met" : "missed");
        line += verdict;
    }
    std::printf("  %s\n", line.c_str());
}

void printRatios(const std::string& title, const std::vector<Ratio>& ratios) {
    std::printf("\n%s:\n", title.c_str());
    for (const Ratio& ratio : ratios) {
        const double measured = Figures::mean(ratio.measured);
        const double floor = ratio.floor.empty() ? 0 : Figures::mean(ratio.floor);
        // A floor that is named but was not measured, say because the command line filtered it
        // out, drops the line instead of printing the figure as if it had no floor.
        if (measured > 0 && (floor > 0 || ratio.floor.empty()))
            printRatio(ratio.what, measured, floor, ratio.goal, ratio.goalSeconds);
    }
}

int runBenchmarks(int argc, char** argv, const std::string& title, const std::vector<Ratio>& ratios) {
    // A benchmark of painted or coloured things makes its own QGuiApplication first.
    std::optional<QCoreApplication> application;
    // The optional is declared outside this branch so that the application lives until the
    // function returns.
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(title, ratios);
    if (reporter.failedRuns > 0) {
        std::printf("\n%d benchmark runs failed\n", reporter.failedRuns);
        return 1;
    }
    return 0;
}

} // namespace bench
