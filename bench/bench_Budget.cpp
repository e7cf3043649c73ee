// The budget screen's work on the generated large database (100,000 transactions over 10 years, 40
// categories, budgets with a limit for every category): showing the yearly budget (both sides tracked,
// the limits checked, the rows sorted and handed to the outline) and its refresh after one transaction
// of the period is saved; each beside its floor, the two sides' tracking alone. Goal: under 30 ms each.
// Then a new budget: its estimate (off the main thread) and what is left to the main thread.
//
//   bench_Budget [--store FILE] [benchmark options]
//
// With FILE (a store make_large_database wrote, a million transactions say) a copy of it is measured
// instead, and the screen's goal is the one for such a store.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Budget.h"
#include "model/BudgetPeriodAmounts.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

// The copy of the store given with --store; none for the generated one.
QString& givenStore() {
    static QString path;
    return path;
}

std::shared_ptr<PersistentStore> measuredStore() {
    if (givenStore().isEmpty())
        return bench::writtenStore(database());
    static QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("bench.ducatelsql"));
    std::shared_ptr<PersistentStore> store;
    if (QFile::copy(givenStore(), copy))
        store = PersistentStore::open(copy, ModelSchema::dataModel(), nullptr);
    if (!store) {
        std::fprintf(stderr, "the store given cannot be opened\n");
        std::exit(1);
    }
    return store;
}

struct Screen {
    std::unique_ptr<ObjectContext> context;
    Budget* budget = nullptr;
    Transaction* inPeriod = nullptr;
};

// The main context on the written store, the yearly budget, and a transaction of its period.
Screen& screen() {
    static Screen shown = [] {
        Screen made;
        made.context = measuredStore()->newContext();
        ObjectContext::setMainContext(made.context.get());
        for (Budget* budget : Budget::allInContext(*made.context))
            if (budget->months() == 12)
                made.budget = budget;
        const QList<Transaction*> period =
            Transaction::allWithDateRange({made.budget->startDate(), made.budget->endDate()}, *made.context);
        made.inPeriod = period.isEmpty() ? nullptr : period.first();
        return made;
    }();
    return shown;
}

void BM_ShowBudget(benchmark::State& state) {
    Screen& shown = screen();
    BudgetController controller(*shown.context);
    controller.setSaveHandler([&shown] { shown.context->save(); });
    BudgetOutlineModel model(*shown.context);
    for (auto _ : state) {
        bench::Stopwatch watch{"show"};
        controller.setBudget(shown.budget);
        controller.setup();
        model.setResult(controller.currentData());
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ShowBudget)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterSave(benchmark::State& state) {
    Screen& shown = screen();
    BudgetController controller(*shown.context);
    controller.setSaveHandler([&shown] { shown.context->save(); });
    controller.setBudget(shown.budget);
    controller.setup();
    BudgetOutlineModel model(*shown.context);
    // What the main context's save tells the screen.
    ChangeSet saved;
    const QMetaObject::Connection feed = QObject::connect(
        &ChangeFeed::shared(), &ChangeFeed::changes, [&saved](const ChangeSet& changes) { saved = changes; });
    int step = 0;
    for (auto _ : state) {
        shown.inPeriod->setAmount(Decimal(-100 - (++step % 50)));
        bench::Stopwatch watch{"refresh"};
        shown.context->save();
        controller.refreshFigures(saved);
        model.setResult(controller.currentData());
        benchmark::DoNotOptimize(model.rowCount());
    }
    QObject::disconnect(feed);
}
BENCHMARK(BM_RefreshAfterSave)->Iterations(20)->Unit(benchmark::kMillisecond);

// The estimate of a new yearly budget from the year before the yearly budget's end (the generated
// history ends there): one read of that year, as the new-budget sheet runs it off the main thread.
void BM_EstimateNewBudget(benchmark::State& state) {
    Screen& shown = screen();
    for (auto _ : state) {
        bench::Stopwatch watch{"estimate"};
        benchmark::DoNotOptimize(Budget::estimatedLimits(*shown.context, shown.budget->endDate(), 365));
    }
}
BENCHMARK(BM_EstimateNewBudget)->Iterations(5)->Unit(benchmark::kMillisecond);

// What is left to the main thread once the estimate is in: the budget and its limits made and saved.
void BM_MakeEstimatedBudget(benchmark::State& state) {
    Screen& shown = screen();
    const Date end = shown.budget->endDate();
    const QHash<ObjectID, Decimal> estimates = Budget::estimatedLimits(*shown.context, end, 365);
    for (auto _ : state) {
        {
            bench::Stopwatch watch{"make"};
            Budget* made = Budget::insertInContext(*shown.context);
            made->setName(QStringLiteral("Estimated"));
            made->setStartDate(shown.budget->startDate());
            made->setMonths(12);
            made->setEstimatedLimits(estimates, end);
            shown.context->save();
        }
        state.PauseTiming();
        for (Budget* budget : Budget::allInContext(*shown.context))
            if (budget->name() == QLatin1String("Estimated"))
                shown.context->deleteObject(budget);
        shown.context->save();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeEstimatedBudget)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- the floor: tracking both sides, nothing of the screen

void BM_TrackBothSides(benchmark::State& state) {
    Screen& shown = screen();
    for (auto _ : state) {
        bench::Stopwatch watch{"track"};
        BudgetPeriodAmounts amounts;
        amounts.read(*shown.context, shown.budget->startDate(), shown.budget->endDate());
        benchmark::DoNotOptimize(shown.budget->trackBothSides(amounts));
    }
}
BENCHMARK(BM_TrackBothSides)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    // --store FILE is this program's own; the rest go to the benchmark library.
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--store") == 0 && index + 1 < argc)
            givenStore() = QString::fromLocal8Bit(argv[++index]);
        else
            argv[kept++] = argv[index];
    }
    argc = kept;
    if (givenStore().isEmpty())
        database(); // planned before any timing
    // The generated ten years show within 30 ms; a store of a million transactions within 200 ms.
    const bool large = !givenStore().isEmpty();
    return bench::runBenchmarks(
        argc, argv,
        large ? "The budget screen on the store given against its tracking alone"
              : "The budget screen against its tracking alone",
        {{"show a yearly budget of 40 limits", "show", "track", 0, large ? 0.200 : 0.030},
         {"refresh after one saved transaction", "refresh", "track", 0, 0.030},
         {"estimate a new yearly budget (worker thread)", "estimate", "", 0, 0},
         {"make the estimated budget (main thread)", "make", "", 0, 0.016}});
}
