#include "bench/support/RatioPrinter.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

namespace bench {

namespace {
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

// Keeps every run's real time per iteration while printing the console report as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Figures::add(run.benchmark_name(),
                             run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

void Figures::add(const std::string& name, double seconds) {
    auto& entry = measurements()[name];
    entry.first += seconds;
    entry.second += 1;
}

double Figures::mean(const std::string& name) {
    const auto found = measurements().find(name);
    return found == measurements().end() || found->second.second == 0
               ? 0
               : found->second.first / found->second.second;
}

Stopwatch::~Stopwatch() {
    Figures::add(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
}

void printRatio(const std::string& what, double measuredSeconds, double floorSeconds, double goal) {
    const double ratio = measuredSeconds / floorSeconds;
    char verdict[48] = "";
    if (goal > 0)
        std::snprintf(verdict, sizeof verdict, "  (goal %gx: %s)", goal, ratio <= goal ? "met" : "missed");
    std::printf("  %-34s %11s   floor %11s  %7.2fx%s\n", what.c_str(), duration(measuredSeconds).c_str(),
                duration(floorSeconds).c_str(), ratio, verdict);
}

void printRatios(const std::string& title, const std::vector<Ratio>& ratios) {
    std::printf("\n%s:\n", title.c_str());
    for (const Ratio& ratio : ratios) {
        const double measured = Figures::mean(ratio.measured);
        const double floor = Figures::mean(ratio.floor);
        if (measured > 0 && floor > 0)
            printRatio(ratio.what, measured, floor, ratio.goal);
    }
}

int runBenchmarks(int argc, char** argv, const std::string& title, const std::vector<Ratio>& ratios) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(title, ratios);
    return 0;
}

} // namespace bench
