// The transactions list of a 100,000-transaction account (the large database's shape with one account):
// the running balance of every row and the list of all transactions in the default order, each computed
// once for the whole list. Each is measured against a floor built in the same run from the same rows: a
// plain std::vector sorted with std::sort and summed in one pass. The ratios are printed at the end (goal:
// within 3x of the floor).

#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "model/TransactionOrder.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
struct PlainRow {
    Date date;
    QString sortKey;
    Decimal amount;
};

bench::LargeDatabaseShape oneLargeAccount() {
    bench::LargeDatabaseShape shape;
    shape.accounts = 1;
    return shape;
}

struct Fixture {
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
    Account* account = nullptr;
    QList<Transaction*> transactions;
    std::vector<PlainRow> rows;

    Fixture() {
        Error error;
        store =
            PersistentStore::open(folder.filePath("Database.ducatelsql"), ModelSchema::dataModel(), &error);
        context = store->newContext(&error);
        ObjectContext::setMainContext(context.get());
        const bench::LargeDatabase database(1, oneLargeAccount());
        const std::optional<bench::LargeDatabase::Records> records = database.write(*context, &error);
        if (!records)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription));
        for (const bench::LargeDatabase::TransactionRow& row : database.transactions())
            rows.push_back({row.date, row.sortKey, bench::LargeDatabase::amount(row.cents)});
        account = records->accounts.first();
        transactions = account->transactions();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_RunningBalances_EveryRow(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QHash<const Transaction*, Decimal> balances = Transaction::runningBalances(f.transactions);
        benchmark::DoNotOptimize(balances);
    }
}

void BM_RunningBalances_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<PlainRow> rows = f.rows;
        std::sort(rows.begin(), rows.end(), [](const PlainRow& a, const PlainRow& b) {
            return a.date != b.date ? a.date < b.date : a.sortKey < b.sortKey;
        });
        std::vector<Decimal> balances;
        balances.reserve(rows.size());
        Decimal running = f.account->startBalance();
        for (const PlainRow& row : rows)
            balances.push_back(running += row.amount);
        benchmark::DoNotOptimize(balances);
    }
}

void BM_SortedList_AllInContext(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QList<Transaction*> sorted = Transaction::allInContext(*f.context);
        benchmark::DoNotOptimize(sorted);
    }
}

void BM_SortedList_InMemory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QList<Transaction*> sorted = f.transactions;
        Transaction::sortInDefaultOrder(sorted);
        benchmark::DoNotOptimize(sorted);
    }
}

void BM_SortedList_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<PlainRow> rows = f.rows;
        std::sort(rows.begin(), rows.end(), [](const PlainRow& a, const PlainRow& b) {
            return a.date != b.date ? a.date > b.date : a.sortKey > b.sortKey;
        });
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_RunningBalances_EveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningBalances_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_AllInContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, "Transaction list against plain sorted rows",
        {{"running balance of every row", "BM_RunningBalances_EveryRow", "BM_RunningBalances_Floor", 3.0},
         {"sorted list from the store", "BM_SortedList_AllInContext", "BM_SortedList_Floor", 3.0},
         {"sorted list in memory", "BM_SortedList_InMemory", "BM_SortedList_Floor", 3.0}});
}
