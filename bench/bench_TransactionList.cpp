// The transactions list of a 100,000-transaction account: the running balance of every row and the list of
// all transactions in the default order, each computed once for the whole list. Each is measured against a
// floor built in the same run from the same rows: a plain std::vector sorted with std::sort and summed in one
// pass. The ratios are printed at the end (goal: within 3x of the floor).
//
// The list screen's model over the same 100,000 transactions (every account, one in twenty split, one in ten
// with notes): opening it, one scroll step (the rows a screen shows, every column's text), and editing one
// row then saving and updating the list. Goals: open under 100 ms, a scroll step under 16 ms, save and update
// under 30 ms; the floor of opening is the raw fetch of the same values and their sort.

#include "model/Account.h"
#include "model/General.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "model/CategoryDL.h"
#include "model/PlainSplit.h"
#include "model/TransactionOrder.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/TransactionListModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kTransactions = 100000;

struct PlainRow {
    Date date;
    QString sortKey;
    Decimal amount;
};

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
        account = context->insertNewObject<Account>();
        account->setName("Checking");
        account->setType("checking");
        account->setCurrencyCode("USD");
        account->setStartBalance(Decimal(1000));
        account->setSortKey("aaaaaaaa");
        CategoryDL* food = context->insertNewObject<CategoryDL>();
        food->setName("Food");
        CategoryDL* rent = context->insertNewObject<CategoryDL>();
        rent->setName("Rent");
        QRandomGenerator random(100000);
        const Date first = Date::dateWithYear_DL(2021, 1, 1);
        const Decimal cent = *Decimal::fromString(std::string_view("0.01"));
        for (int i = 0; i < kTransactions; ++i) {
            Transaction* t = context->insertNewObject<Transaction>();
            t->setAccount(account);
            t->setDate(first.daysLater_DL(random.bounded(1100)));
            const int ms = random.bounded(24 * 3600 * 1000);
            t->setSortKey(QStringLiteral("%1:%2:%3.%4 %5")
                              .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                              .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                              .arg(random.generate(), 8, 36, QLatin1Char('0')));
            t->setAmount(Decimal(int64_t(random.bounded(-50000, 50000))) * cent);
            t->setTitle(QStringLiteral("Payee %1").arg(random.bounded(500)));
            if (i % 10 == 0)
                t->setNotes(QStringLiteral("A note"));
            if (i % 20 == 0)
                t->setMultipleCategoriesAndAmounts({PlainSplit(food, t->amount() - Decimal(1)), PlainSplit(rent, 1)});
            else
                t->setSingleCategory(i % 2 ? food : rent);
            rows.push_back({t->date(), t->sortKey(), t->amount()});
        }
        if (!context->save(&error))
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.localizedDescription));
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

// ---- The list screen's model ----

void BM_ListOpen_AllAccounts(benchmark::State& state) {
    Fixture& f = fixture();
    TransactionListModel model(*f.context);
    for (auto _ : state) {
        model.showAll();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_ListOpen_AccountWithBalances(benchmark::State& state) {
    Fixture& f = fixture();
    TransactionListModel model(*f.context);
    for (auto _ : state) {
        model.showAccount(f.account);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// The floor of opening: the values that order the rows fetched and sorted, nothing else.
void BM_ListOpen_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QList<ObjectContext::ValueRow> rows =
            f.context->fetchValues(FetchRequest::forEntity("Transaction"), {"date", "sortKey"});
        std::vector<std::pair<TransactionOrder::Key, qsizetype>> order;
        order.reserve(size_t(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            order.push_back({{rows[i].values[0].value<Date>(), rows[i].values[1].toString(), rows[i].rowID}, i});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return TransactionOrder::precedesInDefaultOrder(a.first, b.first);
        });
        benchmark::DoNotOptimize(order);
    }
}

// One scroll step: the texts of every column of the next screenful of rows (40), from the top to the bottom.
void BM_ListScroll_Step(benchmark::State& state) {
    Fixture& f = fixture();
    TransactionListModel model(*f.context);
    model.showAll();
    constexpr int kScreen = 40;
    int top = 0;
    for (auto _ : state) {
        for (int row = top; row < top + kScreen && row < model.rowCount(); ++row)
            for (int column = 0; column < TransactionListModel::ColumnCount; ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        top = top + kScreen < model.rowCount() ? top + kScreen : 0;
    }
}

// Editing one row (its day moves it), saving, and updating the list from the change.
void BM_ListEdit_SaveAndUpdate(benchmark::State& state) {
    Fixture& f = fixture();
    TransactionListModel model(*f.context);
    model.showAccount(f.account);
    int step = 0;
    for (auto _ : state) {
        Transaction* edited = model.transactionAt(5000);
        edited->setDate(edited->date().daysLater_DL(++step % 2 ? 3 : -3));
        edited->setTitle(QStringLiteral("Edited %1").arg(step));
        Error error;
        f.context->save(&error);
        model.applyChanges({}, {{edited->objectID(), {"date", "title"}}}, {});
        benchmark::DoNotOptimize(model.rowCount());
    }
}

BENCHMARK(BM_ListOpen_AllAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_AccountWithBalances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScroll_Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEdit_SaveAndUpdate)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RunningBalances_EveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunningBalances_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_AllInContext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedList_Floor)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the benchmark's unit (ms)
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* measured, const char* floor) {
        const auto m = reporter.seconds.find(measured);
        const auto f = reporter.seconds.find(floor);
        if (m != reporter.seconds.end() && f != reporter.seconds.end() && f->second > 0)
            std::printf("ratio %s / %s = %.2f (goal <= 3)\n", measured, floor, m->second / f->second);
    };
    ratio("BM_RunningBalances_EveryRow", "BM_RunningBalances_Floor");
    ratio("BM_SortedList_AllInContext", "BM_SortedList_Floor");
    ratio("BM_SortedList_InMemory", "BM_SortedList_Floor");
    const auto goal = [&](const char* measured, double goalMs, const char* floor) {
        const auto m = reporter.seconds.find(measured);
        if (m == reporter.seconds.end())
            return;
        const auto f = floor ? reporter.seconds.find(floor) : reporter.seconds.end();
        if (f != reporter.seconds.end())
            std::printf("%s = %.1f ms (goal < %.0f ms), floor %s = %.1f ms\n", measured, m->second, goalMs,
                        floor, f->second);
        else
            std::printf("%s = %.1f ms (goal < %.0f ms)\n", measured, m->second, goalMs);
    };
    goal("BM_ListOpen_AllAccounts", 100, "BM_ListOpen_Floor");
    goal("BM_ListOpen_AccountWithBalances", 100, "BM_ListOpen_Floor");
    goal("BM_ListScroll_Step", 16, nullptr);
    goal("BM_ListEdit_SaveAndUpdate", 30, nullptr);
    benchmark::Shutdown();
    return 0;
}
