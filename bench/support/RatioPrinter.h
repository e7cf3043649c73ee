#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

// Figures of one benchmark run, in seconds, kept by name: each timed scope and each Google Benchmark run
// (under the benchmark's name, "BM_ReadOFX/12500") adds one measurement; a figure is their mean.
class Figures {
public:
    static void add(const std::string& name, double seconds);
    // The mean of the measurements, 0 when there are none.
    static double mean(const std::string& name);
};

// Times its scope into Figures under its name.
class Stopwatch {
public:
    explicit Stopwatch(std::string name) : name_(std::move(name)) {}
    ~Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    std::string name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A measured figure and the floor it is compared with: the same work done the plainest way (raw SQLite,
// a sorted vector, one pass over the bytes). The goal is a ratio to the floor, or a time (in seconds) the
// figure must stay under; 0 for none. Without a floor (empty name) only the figure and its time goal print.
struct Ratio {
    std::string what;
    std::string measured;
    std::string floor;
    double goal = 0;
    double goalSeconds = 0;
};

// Prints one line: what, the figure, its floor, the ratio and whether the goals are met, as
//   "  sidebar balances              12.4 ms   floor 4.10 ms    3.02x  (goal 3x: missed)".
// A floor of 0 prints the figure alone.
void printRatio(const std::string& what, double measuredSeconds, double floorSeconds, double goal = 0,
                double goalSeconds = 0);
// A title, then a line for every ratio whose figures were measured in this run.
void printRatios(const std::string& title, const std::vector<Ratio>& ratios);

// The whole main of a benchmark: a QCoreApplication (unless the caller made an application first), the
// benchmarks named on the command line (as Google Benchmark takes them), each run's time kept in Figures,
// then the ratios printed. The status is 1 when a benchmark reported an error (its work went wrong), else 0.
int runBenchmarks(int argc, char** argv, const std::string& title, const std::vector<Ratio>& ratios);

} // namespace bench
