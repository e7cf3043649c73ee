// The breakdown report's work on the generated large database (20 accounts in 4 currencies, 100,000
// transactions over 10 years, one in ten split): the controller showing the newest month and the newest
// year (the side totals, both sides' category sums, the groups and the sorted legend of the expense
// side), each printed beside its floor, the category breakdown query alone for the same period.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/CategoryBreakdown.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "reports/breakdown/BreakdownController.h"
#include "reports/breakdown/BreakdownPeriod.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

namespace {
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

const std::shared_ptr<PersistentStore>& objectStore() {
    static const std::shared_ptr<PersistentStore> store = bench::writtenStore(database());
    return store;
}

void showPeriod(benchmark::State& state, BreakdownPeriod::Kind kind, const char* figure) {
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    BreakdownController controller(*context);
    for (auto _ : state) {
        bench::Stopwatch watch{figure};
        controller.showPeriod(kind, database().lastDay());
        benchmark::DoNotOptimize(controller.expenseTotal());
    }
}

void categoryQuery(benchmark::State& state, BreakdownPeriod::Kind kind, const char* figure) {
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    const BreakdownPeriod period = BreakdownPeriod::containing(kind, database().lastDay());
    for (auto _ : state) {
        bench::Stopwatch watch{figure};
        benchmark::DoNotOptimize(CategoryBreakdown::ungrouped(period.fromDate, period.toDate, *context));
    }
}

void BM_BreakdownMonth(benchmark::State& state) {
    showPeriod(state, BreakdownPeriod::Kind::Month, "month");
}
BENCHMARK(BM_BreakdownMonth)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BreakdownYear(benchmark::State& state) {
    showPeriod(state, BreakdownPeriod::Kind::Year, "year");
}
BENCHMARK(BM_BreakdownYear)->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- the floors: the category breakdown query alone

void BM_CategoryBreakdownMonth(benchmark::State& state) {
    categoryQuery(state, BreakdownPeriod::Kind::Month, "month query");
}
BENCHMARK(BM_CategoryBreakdownMonth)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CategoryBreakdownYear(benchmark::State& state) {
    categoryQuery(state, BreakdownPeriod::Kind::Year, "year query");
}
BENCHMARK(BM_CategoryBreakdownYear)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    // The legend's colours follow the application's palette.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    database(); // planned before any timing
    return bench::runBenchmarks(
        argc, argv, "Breakdown against the category breakdown query alone",
        {{"the newest month", "month", "month query", 0}, {"the newest year", "year", "year query", 0}});
}
