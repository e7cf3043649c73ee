// The sidebar over a generated database of 20 accounts in 4 currencies, 100,000 transactions over 10
// years, 50 scheduled items and 6 budgets: the model built with every balance and badge, its refresh after
// one saved change, the over-budget count of every budget, and beside them the floor: the grouped sums of
// the balances alone. The sidebar's goal is a refresh under 20 ms.
#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/SidebarModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int kAccounts = 20;
constexpr int kTransactions = 100000;
constexpr int kDays = 3650;
const char* const kCodes[] = {"USD", "EUR", "CHF", "GBP"};
const char* const kRates[] = {"1", "0.9", "0.95", "0.8"};

std::map<std::string, double> means;

Decimal cents(int64_t value) {
    return *Decimal::fromString(QStringLiteral("%1%2.%3")
                                    .arg(value < 0 ? "-" : "")
                                    .arg(std::abs(value) / 100)
                                    .arg(std::abs(value) % 100, 2, 10, QLatin1Char('0')));
}

struct Database {
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
    Transaction* edited = nullptr;
};

Database& database() {
    static Database db;
    if (db.store)
        return db;
    db.store =
        PersistentStore::open(db.folder.filePath("bench.ducatelsql"), ModelSchema::dataModel(), nullptr);
    db.context = db.store->newContext();
    ObjectContext& context = *db.context;
    ObjectContext::setMainContext(&context);
    context.undoManager().disableUndoRegistration();
    for (int c = 0; c < 4; ++c) {
        Currency* currency = Currency::insertInContext(context);
        currency->setCode(kCodes[c]);
        currency->setRate(*Decimal::fromString(std::string_view(kRates[c])));
    }
    Global::insertInContext(context)->setHomeCurrencyCode("USD");
    Global::connectHomeCurrencyToFormatters();
    QList<Account*> accounts;
    for (int a = 0; a < kAccounts; ++a) {
        Account* account = Account::insertInContext(context);
        account->setName(QStringLiteral("Account %1").arg(a));
        account->setType("checking");
        account->setCurrencyCode(kCodes[a % 4]);
        account->setStartBalance(cents(100000 + a));
        accounts.append(account);
    }
    QList<CategoryDL*> categories;
    for (int c = 0; c < 30; ++c) {
        categories.append(CategoryDL::insertInContext(context));
        categories.last()->setName(QStringLiteral("Category %1").arg(c));
    }
    for (int i = 0; i < kTransactions; ++i) {
        Transaction* transaction = Transaction::insertInContext(context);
        transaction->setAccount(accounts[i % kAccounts]);
        transaction->setDate(
            Date::dateWithYear_DL(2016, 1, 1).advanceDays_DL(int64_t(i) * kDays / kTransactions));
        transaction->setAmount(cents((i * 7919) % 40000 - 25000));
        transaction->setCategory(categories[(i / 7) % 30]);
        transaction->setTitle(QStringLiteral("Payee %1").arg(i % 500));
        db.edited = transaction;
    }
    for (int s = 0; s < 50; ++s) {
        ScheduledItem* item = ScheduledItem::insertInContext(context);
        item->setTitle(QStringLiteral("Bill %1").arg(s));
        item->setAmount(cents(-1000 - s));
        item->setNextDueDate(Date::dateWithYear_DL(2025, 1, 1).advanceDays_DL(s * 5));
        item->setAccount(accounts[s % kAccounts]);
    }
    for (int b = 0; b < 6; ++b) {
        Budget* budget = Budget::insertInContext(context);
        budget->setName(QStringLiteral("Budget %1").arg(b));
        budget->setStartDate(Date::dateWithYear_DL(2025, 1, 1).monthsLater_DL(b));
        budget->setMonths(b == 5 ? 12 : 1);
        for (CategoryDL* category : categories) {
            CategoryLimit* limit = CategoryLimit::insertInContext(context);
            limit->setBudget(budget);
            limit->setCategory(category);
            limit->setAmount(cents(-50000));
        }
    }
    context.save();
    return db;
}

template <class Body> void timed(benchmark::State& state, const std::string& name, Body body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    means[name] = total / double(state.iterations());
}

void BM_GroupedSumsFloor(benchmark::State& state) {
    ObjectContext& context = *database().context;
    timed(state, "floor",
          [&] { benchmark::DoNotOptimize(context.sumGroupedBy("Transaction", "amount", {"account"})); });
}

void BM_SidebarBuild(benchmark::State& state) {
    ObjectContext& context = *database().context;
    timed(state, "build", [&] {
        SidebarModel model(context);
        benchmark::DoNotOptimize(model.rowCount());
    });
}

void BM_SidebarRefreshAfterSave(benchmark::State& state) {
    Database& db = database();
    SidebarModel model(*db.context);
    int step = 0;
    timed(state, "refresh", [&] {
        db.edited->setAmount(cents(++step));
        db.context->save();
        model.reload();
    });
}

void BM_BudgetBadgeCounts(benchmark::State& state) {
    Database& db = database();
    timed(state, "badges", [&] { benchmark::DoNotOptimize(BudgetBadgeCounter::countAll(*db.store)); });
}

BENCHMARK(BM_GroupedSumsFloor)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarBuild)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SidebarRefreshAfterSave)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetBadgeCounts)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double floor = means["floor"] * 1000;
    std::printf("\nsidebar, 100,000 transactions (ms)       mean   floor  ratio\n");
    for (const char* name : {"build", "refresh"})
        std::printf("  %-38s %6.2f  %6.2f  %5.1fx\n", name, means[name] * 1000, floor,
                    floor > 0 ? means[name] * 1000 / floor : 0.0);
    std::printf("  %-38s %6.2f  (off the main thread)\n", "over-budget counts, 6 budgets",
                means["badges"] * 1000);
    std::printf("  goal: refresh under 20 ms: %s\n", means["refresh"] * 1000 < 20 ? "met" : "not met");
    return 0;
}
