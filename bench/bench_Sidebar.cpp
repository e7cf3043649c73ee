// The sidebar over the generated large database (20 accounts in 4 currencies, 100,000 transactions over
// 10 years, scheduled items and budgets): the model built with every balance and badge; its refresh after
// one saved change, taken in from the change set (only the touched account summed again), for an amount
// edited, a payment added and a payment deleted; the full reload, and what the main thread does of it when
// every view is asked to read everything (the sums themselves are done off the main thread); the balances
// summed at once off the main thread, as at the start; and the over-budget count of every budget (off the
// main thread). Each prints beside the floor: the grouped sums of the balances alone. The sidebar's goal is a
// refresh under 20 ms.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/SidebarModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace {
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

struct MainContext {
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
    Transaction* edited = nullptr;
};

// The written store's main context, as the application has it: formatters on its home currency, its
// changes told through the change feed.
MainContext& mainContext() {
    static MainContext main = [] {
        MainContext made;
        made.store = bench::writtenStore(database());
        made.context = made.store->newContext();
        ObjectContext::setMainContext(made.context.get());
        made.context->undoManager().disableUndoRegistration();
        Global::connectHomeCurrencyToFormatters();
        FetchRequest request = FetchRequest::forEntity(QStringLiteral("Transaction"));
        request.fetchLimit = 1;
        made.edited = made.context->fetch<Transaction>(request).value(0);
        return made;
    }();
    return main;
}

// Saves what `change` did and hands the change set it told to the model, as the sidebar's controller does.
template <class Change> void saveAndUpdate(SidebarModel& model, const char* figure, Change change) {
    ObjectContext& context = *mainContext().context;
    ChangeSet told;
    const auto connection = QObject::connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                                             [&told](const ChangeSet& changes) { told.unite(changes); });
    change(context);
    context.save();
    QObject::disconnect(connection);
    bench::Stopwatch stopwatch(figure);
    model.update(told);
}

void BM_GroupedSumsFloor(benchmark::State& state) {
    ObjectContext& context = *mainContext().context;
    for (auto _ : state) {
        bench::Stopwatch stopwatch("floor");
        benchmark::DoNotOptimize(context.sumGroupedBy("Transaction", "amount", {"account"}));
    }
}

void BM_SidebarBuild(benchmark::State& state) {
    ObjectContext& context = *mainContext().context;
    for (auto _ : state) {
        bench::Stopwatch stopwatch("build");
        SidebarModel model(context);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_SidebarRefreshAfterAmountEdit(benchmark::State& state) {
    SidebarModel model(*mainContext().context);
    int step = 0;
    for (auto _ : state)
        saveAndUpdate(model, "refresh, amount edited", [&step](ObjectContext&) {
            mainContext().edited->setAmount(bench::LargeDatabase::amount(++step));
        });
}

void BM_SidebarRefreshAfterInsertAndDelete(benchmark::State& state) {
    SidebarModel model(*mainContext().context);
    for (auto _ : state) {
        Transaction* added = nullptr;
        saveAndUpdate(model, "refresh, payment added", [&added](ObjectContext& context) {
            added = Transaction::insertInContext(context);
            added->setTitle(QStringLiteral("Coffee"));
            added->setAmount(bench::LargeDatabase::amount(-450));
            added->setAccount(mainContext().edited->account());
        });
        saveAndUpdate(model, "refresh, payment deleted",
                      [&added](ObjectContext& context) { context.deleteObject(added); });
    }
}

void BM_SidebarFullReload(benchmark::State& state) {
    SidebarModel model(*mainContext().context);
    for (auto _ : state) {
        bench::Stopwatch stopwatch("full reload");
        model.reload();
    }
}

// What the main thread does when every view is asked to read everything: the request, then taking in the
// balances summed again (and the badge counts) once the worker thread has them.
void BM_SidebarBackgroundReload(benchmark::State& state) {
    SidebarModel model(*mainContext().context);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point asked = Clock::now();
        model.reloadInBackground();
        const Clock::duration asking = Clock::now() - asked;
        model.budgetBadgeCounter().waitForDone();
        const Clock::time_point arrived = Clock::now();
        QCoreApplication::processEvents();
        const Clock::duration takingIn = Clock::now() - arrived;
        bench::Figures::add("background reload, main thread",
                            std::chrono::duration<double>(asking + takingIn).count());
    }
}

// The balances summed at once on connections of their own, as the start reads them while the window is
// built.
void BM_AccountSumsAtOnce(benchmark::State& state) {
    PersistentStore& store = *mainContext().store;
    for (auto _ : state) {
        bench::Stopwatch stopwatch("balances at once");
        benchmark::DoNotOptimize(BudgetBadgeCounter::sumAll(store));
    }
}

void BM_BudgetBadgeCounts(benchmark::State& state) {
    PersistentStore& store = *mainContext().store;
    for (auto _ : state) {
        bench::Stopwatch stopwatch("badges");
        benchmark::DoNotOptimize(BudgetBadgeCounter::countAll(store));
    }
}

BENCHMARK(BM_GroupedSumsFloor)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarBuild)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarRefreshAfterAmountEdit)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarRefreshAfterInsertAndDelete)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarFullReload)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarBackgroundReload)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountSumsAtOnce)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetBadgeCounts)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    database(); // planned before any timing
    return bench::runBenchmarks(
        argc, argv, "The sidebar against the grouped sums of the balances",
        {{"build", "build", "floor"},
         {"refresh after one save: amount edited", "refresh, amount edited", "floor", 0, 0.020},
         {"refresh after one save: payment added", "refresh, payment added", "floor", 0, 0.020},
         {"refresh after one save: payment deleted", "refresh, payment deleted", "floor", 0, 0.020},
         {"full reload, on the main thread", "full reload", "floor"},
         {"full reload asked of every view: main thread's part", "background reload, main thread", "floor", 0,
          0.020},
         {"balances summed at once (off the main thread)", "balances at once", "floor"},
         {"over-budget counts (off the main thread)", "badges", ""}});
}
