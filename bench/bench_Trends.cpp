// The trends screen's work on the generated large database (20 accounts in 4 currencies, 100,000
// transactions over 10 years, one in ten split): from a selection to the values handed back by the
// screen's own thread and the chart laid out for them, for the default series (the balance) and for five
// series (balance, income, expense and two categories); each printed beside its floor, the model's trend
// queries alone for the same series (the balance trend; the months' breakdowns and a category's amount of
// each month), with nothing of the screen.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/CategoryBreakdown.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/TrendSeries.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "reports/trends/TrendsChartLayout.h"
#include "reports/trends/TrendsSeries.h"
#include "reports/trends/TrendsSeriesComputation.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>

#include <cstdlib>
#include <memory>

namespace {
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

// The day the screen takes as today: the newest day of the generated history.
Date today() {
    return database().lastDay();
}

const std::shared_ptr<PersistentStore>& objectStore() {
    static const std::shared_ptr<PersistentStore> store = bench::writtenStore(database());
    return store;
}

// Two categories as the popover lists them: the first and the last of the plan.
QList<TrendsSeriesKey> fiveSeries() {
    return {TrendsSeriesKey::balance(), TrendsSeriesKey::income(), TrendsSeriesKey::expense(),
            TrendsSeriesKey::category(database().categories().front().cloudID),
            TrendsSeriesKey::category(database().categories().back().cloudID)};
}

// What the screen does from a selection to its first frame's geometry: the request to its thread, the
// values handed back, the chart laid out for an 800 by 500 view.
void selectAndLayOut(TrendsSeriesComputation& computation, const QList<TrendsSeriesKey>& keys) {
    QEventLoop loop;
    TrendsSeriesComputation::Outcome outcome;
    const auto connection = QObject::connect(&computation, &TrendsSeriesComputation::computed,
                                             [&](const TrendsSeriesComputation::Outcome& computed) {
                                                 outcome = computed;
                                                 loop.quit();
                                             });
    computation.request(keys, today(), true);
    loop.exec();
    QObject::disconnect(connection);
    TrendsChartLayout::Input input;
    for (const TrendsSeriesKey& key : keys)
        input.series.append(outcome.result.series.value(key));
    input.viewSize = QSizeF(800, 500);
    input.firstMonth = input.series.first().first().date.beginningOfMonth_dl();
    input.tickLabelHeight = 24;
    benchmark::DoNotOptimize(TrendsChartLayout::compute(input));
}

void BM_TrendsDefaultSeries(benchmark::State& state) {
    TrendsSeriesComputation computation(objectStore());
    for (auto _ : state) {
        bench::Stopwatch watch{"default series"};
        selectAndLayOut(computation, {TrendsSeriesKey::balance()});
    }
}
BENCHMARK(BM_TrendsDefaultSeries)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TrendsFiveSeries(benchmark::State& state) {
    TrendsSeriesComputation computation(objectStore());
    for (auto _ : state) {
        bench::Stopwatch watch{"five series"};
        selectAndLayOut(computation, fiveSeries());
    }
}
BENCHMARK(BM_TrendsFiveSeries)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- the floors: the model's trend queries alone, on a fresh context as the screen's thread uses

void BM_TrendQueriesBalance(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<ObjectContext> context = objectStore()->newContext();
        bench::Stopwatch watch{"balance trend queries"};
        const TrendsSeries::Range range = TrendsSeries::reportDateRange(today(), *context);
        QList<Date> days = TrendsSeries::months(range);
        days.last() = range.second;
        benchmark::DoNotOptimize(TrendSeries::balanceTrendForMonths(days, *context));
    }
}
BENCHMARK(BM_TrendQueriesBalance)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TrendQueriesFiveSeries(benchmark::State& state) {
    const QList<TrendsSeriesKey> keys = fiveSeries();
    for (auto _ : state) {
        std::unique_ptr<ObjectContext> context = objectStore()->newContext();
        bench::Stopwatch watch{"five series queries"};
        const TrendsSeries::Range range = TrendsSeries::reportDateRange(today(), *context);
        QList<Date> days = TrendsSeries::months(range);
        const QList<Date> months = days;
        days.last() = range.second;
        benchmark::DoNotOptimize(TrendSeries::balanceTrendForMonths(days, *context));
        for (const Date& month : months)
            benchmark::DoNotOptimize(
                CategoryBreakdown::ungrouped(month.beginningOfMonth_dl(), month, *context));
        for (const TrendsSeriesKey& key : keys.mid(3)) {
            const CategoryDL* category = CategoryDL::withCloudID(key.categoryCloudID(), *context);
            for (const Date& month : months)
                benchmark::DoNotOptimize(category->amountFromDate(month.beginningOfMonth_dl(), month));
        }
    }
}
BENCHMARK(BM_TrendQueriesFiveSeries)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    database(); // planned before any timing
    return bench::runBenchmarks(
        argc, argv, "Trends against the trend queries alone",
        {{"default series (balance), 120 months", "default series", "balance trend queries", 0},
         {"five series, 120 months", "five series", "five series queries", 0}});
}
