// The scheduled screen's work on the generated large database (20 accounts in 4 currencies, 100,000
// transactions over 10 years, 30 scheduled payments and transfers): the screen's reload (the grouped rows
// with every shown value, the status bar's summary and count) and the 36-month projection for all
// accounts; each printed beside its floor, the occurrence walk alone over the same items' repeat settings,
// read once beforehand, with nothing of the store. The projection's running balances start from the
// overall balance of all accounts, a sum over every transaction read off the main thread; the time until
// the balances are shown prints beside that sum alone.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/General.h"
#include "model/ScheduledItem.h"
#include "model/helpers/RepeatSchedule.h"
#include "planning/scheduled/ScheduledController.h"
#include "planning/scheduled/UpcomingTransactionsController.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>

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

ObjectContext& screenContext() {
    static const std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    return *context;
}

// The screen takes the newest day of the generated history as today.
void fixToday() {
    Clock::setFixedNow(database().lastDay().toDateTime().addSecs(12 * 3600));
    General::setHomeCurrencyCodeProvider([] { return QStringLiteral("USD"); });
}

void BM_ScheduledReload(benchmark::State& state) {
    ScheduledController controller(screenContext());
    controller.refreshView(); // the records are read once, as the screen has them after its first showing
    for (auto _ : state) {
        bench::Stopwatch watch{"reload"};
        controller.refreshView();
        benchmark::DoNotOptimize(controller.summaryValueText());
        benchmark::DoNotOptimize(controller.countText());
    }
    state.counters["rows"] = controller.model()->rowCount();
}
BENCHMARK(BM_ScheduledReload)->Iterations(20)->Unit(benchmark::kMillisecond);

// What the main thread does before the sheet shows: every occurrence with its amount.
void BM_ProjectionAllAccounts(benchmark::State& state) {
    UpcomingTransactionsController controller(screenContext());
    for (auto _ : state) {
        bench::Stopwatch watch{"projection"};
        controller.showForAccount(nullptr);
        benchmark::DoNotOptimize(controller.upcomingTransactions().size());
    }
    state.counters["occurrences"] = double(controller.upcomingTransactions().size());
}
BENCHMARK(BM_ProjectionAllAccounts)->Iterations(10)->Unit(benchmark::kMillisecond);

// Until the running balances are known too: the overall balance read on its own thread.
void BM_ProjectionWithBalances(benchmark::State& state) {
    UpcomingTransactionsController controller(screenContext());
    for (auto _ : state) {
        bench::Stopwatch watch{"projection with balances"};
        QEventLoop loop;
        const auto connection = QObject::connect(
            &controller, &UpcomingTransactionsController::balancesChanged, &loop, &QEventLoop::quit);
        controller.showForAccount(nullptr);
        if (!controller.balancesKnown())
            loop.exec();
        QObject::disconnect(connection);
    }
}
BENCHMARK(BM_ProjectionWithBalances)->Iterations(10)->Unit(benchmark::kMillisecond);

// The projection's start: the overall balance of all accounts in the home currency.
void BM_OverallBalance(benchmark::State& state) {
    for (auto _ : state) {
        bench::Stopwatch watch{"overall balance"};
        benchmark::DoNotOptimize(Account::overallBalanceInContext(screenContext()));
    }
}
BENCHMARK(BM_OverallBalance)->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- the floor: the day-by-day occurrence walk of the same items, on plain values

void BM_OccurrenceWalk(benchmark::State& state) {
    QList<RepeatSchedule> schedules;
    for (const ScheduledItem* item : ScheduledItem::allInContext(screenContext()))
        schedules.append(item->schedule());
    const Date end = Date::today_DL().monthsLater_DL(UpcomingTransactionsController::kMonthsAhead);
    for (auto _ : state) {
        bench::Stopwatch watch{"occurrence walk"};
        qsizetype occurrences = 0;
        for (const RepeatSchedule& schedule : schedules)
            occurrences += schedule.upcomingDatesUntil(end).size();
        benchmark::DoNotOptimize(occurrences);
    }
}
BENCHMARK(BM_OccurrenceWalk)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    database(); // planned before any timing
    fixToday();
    return bench::runBenchmarks(
        argc, argv, "Scheduled screen against the occurrence walk alone",
        {{"reload of the screen, 30 items", "reload", "occurrence walk", 0, 0.020},
         {"projection, all accounts, 36 months", "projection", "occurrence walk", 0, 0.100},
         {"projection with its balances", "projection with balances", "overall balance", 0, 0}});
}
