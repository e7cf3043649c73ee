// The transactions list of a 100,000-transaction account (the large database's shape with one account):
// the running balance of every row (the list's own pass over the rows put in its order) and the list of all
// transactions in the default order, each computed once for the whole list. Each is measured against a floor
// built in the same run from the same rows: a plain std::vector sorted with std::sort and summed in one pass.
// The ratios are printed at the end (goal: within 3x of the floor).
//
// The list screen's model over the same 100,000 transactions (one in ten split, one in ten with notes):
// opening it, one scroll step (the rows a screen shows, every column's text), and editing one row then
// saving and updating the list. Goals: open under 100 ms, a scroll step under 16 ms, save and update under
// 30 ms; the floor of opening is the raw fetch of the same values and their sort.
//
// Figures on the shared build machine (loaded by other builds: compare each with its floor of the same
// run), before and after the list read its order values one row at a time, sorted them small, made each
// row once and summed its running balances in one pass, and the search read its values row by row:
//   list open, all accounts               before 101-165 ms (floor 97-132)  after 71-110 ms (floor 105-127)
//   list open, one account with balances  before 180-236 ms                 after 97-169 ms
//   edit, save and update one row         before 31-51 ms                   after 10-17 ms
//   search, many found                    before 225-375 ms (floor 130)     after 193-245 ms (floor 80-133)
//   search, none found                    before 213 ms                     after 131-192 ms
// The search is bounded by its fetch: its floor alone is near its goal of 100 ms.

#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/RunningBalances.h"
#include "model/Transaction.h"
#include "model/TransactionOrder.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/TransactionKeywordSearch.h"
#include "transactions/TransactionListModel.h"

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

// The rows in the order the list keeps them, each sortKey's prefix read once, as the list holds them.
class AscendingRows {
public:
    explicit AscendingRows(std::vector<PlainRow>& rows) : rows_(rows), balances_(rows.size()) {
        std::sort(rows_.begin(), rows_.end(), [](const PlainRow& a, const PlainRow& b) {
            return a.date != b.date ? a.date < b.date
                                    : TransactionOrder::compareSortKeys(a.sortKey, b.sortKey) < 0;
        });
        prefixes_.reserve(rows_.size());
        for (const PlainRow& row : rows_)
            prefixes_.push_back(TransactionOrder::prefixOf(row.sortKey));
    }
    size_t size() const { return rows_.size(); }
    qint64 day(size_t position) const { return rows_[position].date.toMSecsSinceEpoch(); }
    const TransactionOrder::SortKeyPrefix& prefix(size_t position) const { return prefixes_[position]; }
    const QString& sortKey(size_t position) const { return rows_[position].sortKey; }
    const Decimal* amount(size_t position) const { return &rows_[position].amount; }
    void setBalance(size_t position, const Decimal& balance) { balances_[position] = balance; }
    const std::vector<Decimal>& balances() const { return balances_; }

private:
    std::vector<PlainRow>& rows_;
    std::vector<TransactionOrder::SortKeyPrefix> prefixes_;
    std::vector<Decimal> balances_;
};

void BM_RunningBalances_EveryRow(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<PlainRow> rows = f.rows;
        AscendingRows ascending(rows);
        RunningBalances::computeInOrder(f.account->startBalance(), ascending);
        benchmark::DoNotOptimize(ascending.balances());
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
            order.push_back(
                {{rows[i].values[0].value<Date>(), rows[i].values[1].toString(), rows[i].rowID}, i});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return TransactionOrder::precedesInDefaultOrder(a.first, b.first);
        });
        benchmark::DoNotOptimize(order);
    }
}

// The floor of an account's list with its balances: the same values and the amounts, of the account's
// transactions, fetched and sorted.
void BM_ListOpen_AccountFloor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QList<ObjectContext::ValueRow> rows =
            f.context->fetchValues(FetchRequest::forEntity("Transaction", Key("account") == f.account),
                                   {"date", "sortKey", "amount"});
        std::vector<std::pair<TransactionOrder::Key, qsizetype>> order;
        order.reserve(size_t(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            order.push_back(
                {{rows[i].values[0].value<Date>(), rows[i].values[1].toString(), rows[i].rowID}, i});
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
    // The edited row lies among the older rows, which a long list reads only when they are wanted.
    model.finishLoading();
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

// A search of every transaction as the toolbar runs it: the keywords of each put together and matched,
// then the results shown as a list. "coffee" finds about one in eight rows; "zzz" finds none.
void searchAndShow(benchmark::State& state, const QString& text) {
    Fixture& f = fixture();
    TransactionListModel model(*f.context);
    for (auto _ : state) {
        model.showSetOfIDs(TransactionKeywordSearch::matching(text, ObjectID(), *f.context));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
void BM_Search_Common(benchmark::State& state) {
    searchAndShow(state, QStringLiteral("coffee"));
}
void BM_Search_NoMatch(benchmark::State& state) {
    searchAndShow(state, QStringLiteral("zzz"));
}
// The floor of a search: the values that make the keywords, fetched.
void BM_Search_Floor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QList<ObjectContext::ValueRow> rows = f.context->fetchValues(
            FetchRequest::forEntity("Transaction"), {"title", "notes", "amount", "category", "splitSet"});
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_Search_Common)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_NoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_AllAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_AccountWithBalances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen_AccountFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScroll_Step)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEdit_SaveAndUpdate)->Unit(benchmark::kMillisecond);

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
         {"sorted list in memory", "BM_SortedList_InMemory", "BM_SortedList_Floor", 3.0},
         {"list open, all accounts", "BM_ListOpen_AllAccounts", "BM_ListOpen_Floor", 0, 0.100},
         {"list open, one account with balances", "BM_ListOpen_AccountWithBalances", "BM_ListOpen_Floor", 0,
          0.100},
         {"list open, one account, against its own fetch", "BM_ListOpen_AccountWithBalances",
          "BM_ListOpen_AccountFloor", 3.0},
         {"an account's fetch against all accounts' fetch", "BM_ListOpen_AccountFloor", "BM_ListOpen_Floor",
          0},
         {"one scroll step", "BM_ListScroll_Step", "", 0, 0.016},
         {"edit, save and update the list", "BM_ListEdit_SaveAndUpdate", "", 0, 0.030},
         {"search, many found", "BM_Search_Common", "BM_Search_Floor", 3.0, 0.100},
         {"search, none found", "BM_Search_NoMatch", "BM_Search_Floor", 3.0, 0.100}});
}
