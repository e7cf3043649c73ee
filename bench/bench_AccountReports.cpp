// Sidebar balances, a year's category breakdown (by category and by group) and 120 months of the
// balance trend over the generated large database (20 accounts in 4 currencies, 100,000 transactions over
// 10 years, one in ten split). Each is compared in the same run with the same sums written as raw
// sqlite3 statements over integer cents of the same rows, the floor of any store query.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Runs each report twice, once through Account's methods on an ObjectContext and once through
// hand-written SQL, with both sides filled from the single plan that database() generates on first
// use. objectStore() and rawStore() each build their database once, ahead of the timed loops, and
// their benchmarks then share it. On the raw side SQL sums cents within one currency, and toHome()
// turns foreign sums into the home currency before they are added together. Each timed pass runs
// under a stopwatch label, and main() pairs those labels to compare the two sides. Raw row ids are
// plan indices plus one, while currencies keep their zero-based index, 0 being the home currency.
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

int rateHundredths(int currency) {
    return bench::LargeDatabase::currencies()[currency].rateHundredths;
}

// Takes each end from a month counted forward from the plan's first day, so the ends come out in
// ascending order, one per month. Both trend benchmarks use this list, and the raw one relies on
// the order because it adds up the days between neighbours.
QList<Date> monthEnds() {
    QList<Date> days;
    Date month = database().firstDay();
    for (int m = 0; m < 120; ++m) {
        days.append(month.endOfMonth_dl().utcDay());
        month = month.monthsLater_DL(1);
    }
    return days;
}

// ---- object layer -----------------------------------------------------------------------------

const std::shared_ptr<PersistentStore>& objectStore() {
    // Written on the first call only. The benchmarks make that call before their loops, so writing
    // the store is not part of a timed pass.
    static const std::shared_ptr<PersistentStore> store = bench::writtenStore(database());
    return store;
}

void BM_ObjectSidebarBalances(benchmark::State& state) {
    // One context serves all the iterations, so creating it is not timed.
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    for (auto _ : state) {
        bench::Stopwatch watch{"object sidebar"};
        for (Account* account : Account::sortedAccountsInContext(*context))
            benchmark::DoNotOptimize(account->balance());
        // The overall figure is timed together with the single balances, just as the raw sidebar
        // adds its converted total after its per-account sums.
        benchmark::DoNotOptimize(Account::overallBalanceInContext(*context));
    }
}

void BM_ObjectBreakdownByCategory(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    for (auto _ : state) {
        bench::Stopwatch watch{"object breakdown"};
        benchmark::DoNotOptimize(Account::breakdownFromDate(Date::dateWithYear_DL(2020, 1, 1),
                                                            Date::dateWithYear_DL(2020, 12, 31), *context));
    }
}

void BM_ObjectBreakdownByGroup(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    for (auto _ : state) {
        bench::Stopwatch watch{"object grouped"};
        // The extra null argument selects the overload timed as the grouped report; the dates are
        // the same as in the breakdown by category.
        benchmark::DoNotOptimize(Account::breakdownFromDate(
            Date::dateWithYear_DL(2020, 1, 1), Date::dateWithYear_DL(2020, 12, 31), nullptr, *context));
    }
}

void BM_ObjectTrend(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore()->newContext();
    const QList<Date> days = monthEnds();
    for (auto _ : state) {
        bench::Stopwatch watch{"object trend"};
        benchmark::DoNotOptimize(Account::balanceTrendForMonths(days, *context));
    }
}

// ---- raw floor --------------------------------------------------------------------------------

struct RawStore {
    QTemporaryDir folder;
    sqlite3* db = nullptr;
    // The destructor body runs before the members are destroyed, so the database is closed before
    // the temporary folder removes its files. Closing a null handle does nothing.
    ~RawStore() { sqlite3_close(db); }
};

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Owns one prepared statement and finalizes it on leaving scope. Build it in place and do not copy
// it, since each object finalizes the handle it holds. A failed prepare leaves the handle null,
// which sqlite3_finalize accepts.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
};

RawStore& rawStore() {
    static RawStore target;
    // The open handle marks the database as built, so later calls return it without inserting the
    // rows again.
    if (target.db != nullptr)
        return target;
    sqlite3_open(target.folder.filePath("raw.sqlite").toUtf8().constData(), &target.db);
    sqlite3* db = target.db;
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "CREATE TABLE account (id INTEGER PRIMARY KEY, currency INTEGER, start INTEGER)");
    exec(db, "CREATE TABLE category (id INTEGER PRIMARY KEY, grp INTEGER)");
    exec(db, "CREATE TABLE tx (id INTEGER PRIMARY KEY, account INTEGER, cents INTEGER, date TEXT, "
             "category INTEGER, split INTEGER)");
    exec(db, "CREATE TABLE line (id INTEGER PRIMARY KEY, tx INTEGER, cents INTEGER, category INTEGER)");
    // The indexes match the lookups below: the per-account balance, the date ranges, and the step
    // between a split transaction and its lines.
    exec(db, "CREATE INDEX tx_account ON tx (account)");
    exec(db, "CREATE INDEX tx_date ON tx (date)");
    exec(db, "CREATE INDEX line_tx ON line (tx)");
    // One transaction around all the inserts, because otherwise each row would be committed by
    // itself.
    exec(db, "BEGIN");
    {
        Statement account(db, "INSERT INTO account VALUES (?, ?, ?)");
        int id = 0;
        for (const bench::LargeDatabase::AccountRow& row : database().accounts()) {
            // Ids start at 1 in plan order, so the account at index 0 becomes id 1. Transactions
            // rely on this when they store row.account + 1.
            sqlite3_bind_int(account.handle, 1, ++id);
            sqlite3_bind_int(account.handle, 2, row.currency);
            sqlite3_bind_int64(account.handle, 3, row.startCents);
            sqlite3_step(account.handle);
            // A statement has to be reset before it can be bound again for the next row.
            sqlite3_reset(account.handle);
        }
        Statement category(db, "INSERT INTO category VALUES (?, ?)");
        id = 0;
        for (const bench::LargeDatabase::CategoryRow& row : database().categories()) {
            sqlite3_bind_int(category.handle, 1, ++id);
            sqlite3_bind_int(category.handle, 2, row.group + 1);
            sqlite3_step(category.handle);
            sqlite3_reset(category.handle);
        }
        // A negative index means no category and is stored as NULL, while index 0 becomes id 1. No
        // stored category therefore has id 0, the value rawBreakdown() reads back for NULL.
        const auto bindCategory = [](sqlite3_stmt* statement, int column, int index) {
            if (index >= 0)
                sqlite3_bind_int(statement, column, index + 1);
            else
                sqlite3_bind_null(statement, column);
        };
        Statement tx(db, "INSERT INTO tx VALUES (?, ?, ?, ?, ?, ?)");
        // The line's own id is left out, so SQLite assigns it.
        Statement line(db, "INSERT INTO line (tx, cents, category) VALUES (?, ?, ?)");
        id = 0;
        // In the order of their days, the layout that suits these range queries best.
        std::vector<const bench::LargeDatabase::TransactionRow*> byDay;
        for (const bench::LargeDatabase::TransactionRow& row : database().transactions())
            byDay.push_back(&row);
        // Sorts pointers, so the plan's rows stay where they are. Being stable, the sort keeps
        // transactions of the same day in plan order.
        std::stable_sort(byDay.begin(), byDay.end(), [](auto* a, auto* b) { return a->date < b->date; });
        for (const bench::LargeDatabase::TransactionRow* next : byDay) {
            const bench::LargeDatabase::TransactionRow& row = *next;
            const std::string date = row.date.toDayString().toStdString();
            // The flag decides where the breakdown finds the amount: in the transaction itself
            // when 0, in its lines when 1.
            const bool split = !row.lines.empty();
            sqlite3_bind_int(tx.handle, 1, ++id);
            sqlite3_bind_int(tx.handle, 2, row.account + 1);
            sqlite3_bind_int64(tx.handle, 3, row.cents);
            sqlite3_bind_text(tx.handle, 4, date.c_str(), -1, SQLITE_TRANSIENT);
            bindCategory(tx.handle, 5, row.category);
            sqlite3_bind_int(tx.handle, 6, split ? 1 : 0);
            sqlite3_step(tx.handle);
            sqlite3_reset(tx.handle);
            for (const bench::LargeDatabase::LineRow& part : row.lines) {
                // id is still the number of the transaction just inserted, which ties each line to
                // its parent.
                sqlite3_bind_int(line.handle, 1, id);
                sqlite3_bind_int64(line.handle, 2, part.cents);
                bindCategory(line.handle, 3, part.category);
                sqlite3_step(line.handle);
                sqlite3_reset(line.handle);
            }
        }
    }
    exec(db, "COMMIT");
    return target;
}

// Integer conversion into USD cents, rounded half away from zero.
int64_t toHome(int64_t cents, int currency) {
    // Works in half cents, so that adding one away from zero and halving rounds correctly. With
    // rates of 100 for home and 200 for the other currency, 5 cents give 5 half cents, then (5 +
    // 1) / 2 = 3; -5 gives -3. For currency 0 the rates cancel and the amount comes back
    // unchanged. The product of cents, rate and 2 must fit in 64 bits.
    const int64_t scaled = cents * rateHundredths(0) * 2 / rateHundredths(currency);
    return (scaled + (scaled < 0 ? -1 : 1)) / 2;
}

// Sums all transactions between two days, both included, in home cents. Home accounts need no
// conversion and come back as one sum; foreign ones are grouped by account, so each is converted
// and rounded once per call. The statements are prepared once and reused for every range.
struct RawTotals {
    Statement home;
    Statement foreign;
    explicit RawTotals(sqlite3* db)
        : home(db,
               "SELECT sum(t.cents) FROM tx t JOIN account a ON a.id = t.account WHERE a.currency = 0 AND "
               "t.date >= ? AND t.date <= ?"),
          foreign(db, "SELECT a.currency, sum(t.cents) FROM tx t JOIN account a ON a.id = t.account WHERE "
                      "a.currency != 0 AND t.date >= ? AND t.date <= ? GROUP BY t.account") {}
    int64_t total(const std::string& from, const std::string& to) {
        int64_t sum = 0;
        for (sqlite3_stmt* statement : {home.handle, foreign.handle}) {
            // Days are compared as text, which works because year, month and day stand in that
            // order at fixed width. SQLite copies the strings, so the caller's may be temporaries.
            sqlite3_bind_text(statement, 1, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, to.c_str(), -1, SQLITE_TRANSIENT);
        }
        // A sum over no rows still returns one row holding NULL, which reads as 0. The grouped
        // foreign query returns no rows in that case.
        if (sqlite3_step(home.handle) == SQLITE_ROW)
            sum += sqlite3_column_int64(home.handle, 0);
        sqlite3_reset(home.handle);
        while (sqlite3_step(foreign.handle) == SQLITE_ROW)
            sum += toHome(sqlite3_column_int64(foreign.handle, 1), sqlite3_column_int(foreign.handle, 0));
        // Leaves both statements ready for the next call, which binds new dates before stepping.
        sqlite3_reset(foreign.handle);
        return sum;
    }
};

// Converts each account's start balance by itself before adding it. Callers add the result once,
// as total() covers transactions only.
int64_t rawStartBalances(sqlite3* db) {
    Statement starts(db, "SELECT currency, start FROM account");
    int64_t sum = 0;
    while (sqlite3_step(starts.handle) == SQLITE_ROW)
        sum += toHome(sqlite3_column_int64(starts.handle, 1), sqlite3_column_int(starts.handle, 0));
    return sum;
}

void BM_RawSidebarBalances(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    Statement order(db, "SELECT id, start FROM account ORDER BY id");
    Statement balance(db, "SELECT sum(cents) FROM tx WHERE account = ?");
    RawTotals totals(db);
    for (auto _ : state) {
        bench::Stopwatch watch{"raw sidebar"};
        // The outer statement stays on its account row while the inner one sums that account, so
        // both columns can be read together. An account without transactions gives a NULL sum,
        // which counts as 0 and leaves its start balance.
        while (sqlite3_step(order.handle) == SQLITE_ROW) {
            sqlite3_bind_int(balance.handle, 1, sqlite3_column_int(order.handle, 0));
            sqlite3_step(balance.handle);
            benchmark::DoNotOptimize(sqlite3_column_int64(order.handle, 1) +
                                     sqlite3_column_int64(balance.handle, 0));
            sqlite3_reset(balance.handle);
        }
        sqlite3_reset(order.handle);
        // These text bounds lie below and above any real four-digit-year day, so the range takes
        // in every transaction.
        benchmark::DoNotOptimize(totals.total("0000-00-00", "9999-99-99") + rawStartBalances(db));
    }
}

// Adds up the year 2020 per category in home cents. Unsplit transactions count under their own
// category; split ones count only through their lines, so a split of -5000 into -3000 and -2000 is
// not counted a second time as a whole. Each currency and category pair is converted once, then
// pairs of the same category are added. Key 0 collects amounts without a category.
std::map<int, int64_t> rawBreakdown(sqlite3* db) {
    Statement unsplit(db, "SELECT a.currency, t.category, sum(t.cents) FROM tx t JOIN account a ON a.id = "
                          "t.account WHERE t.split = 0 AND t.date >= ? AND t.date <= ? GROUP BY 1, 2");
    Statement lines(db,
                    "SELECT a.currency, l.category, sum(l.cents) FROM line l JOIN tx t ON t.id = l.tx JOIN "
                    "account a ON a.id = t.account WHERE t.date >= ? AND t.date <= ? GROUP BY 1, 2");
    std::map<int, int64_t> sums;
    for (sqlite3_stmt* statement : {unsplit.handle, lines.handle}) {
        // The bounds are string literals that outlive the statement, so SQLite need not copy them.
        sqlite3_bind_text(statement, 1, "2020-01-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, "2020-12-31", -1, SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            sums[sqlite3_column_int(statement, 1)] +=
                toHome(sqlite3_column_int64(statement, 2), sqlite3_column_int(statement, 0));
    }
    return sums;
}

void BM_RawBreakdownByCategory(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    for (auto _ : state) {
        bench::Stopwatch watch{"raw breakdown"};
        benchmark::DoNotOptimize(rawBreakdown(db));
    }
}

void BM_RawBreakdownByGroup(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    Statement groupOf(db, "SELECT grp FROM category WHERE id = ?");
    for (auto _ : state) {
        bench::Stopwatch watch{"raw grouped"};
        std::map<int, int64_t> income, expense;
        for (const auto& [category, sum] : rawBreakdown(db)) {
            // Groups get negative keys so they cannot collide with category ids: group index 2 is
            // stored as 3 and becomes key -3. Key 0, the amounts without a category, finds no
            // category row and stays as it is.
            int key = category;
            sqlite3_bind_int(groupOf.handle, 1, category);
            if (sqlite3_step(groupOf.handle) == SQLITE_ROW &&
                sqlite3_column_type(groupOf.handle, 0) != SQLITE_NULL)
                key = -sqlite3_column_int(groupOf.handle, 0);
            // Needed before the next category can be bound, whether or not a row was found.
            sqlite3_reset(groupOf.handle);
            (sum > 0 ? income : expense)[key] += sum;
        }
        benchmark::DoNotOptimize(income);
        benchmark::DoNotOptimize(expense);
    }
}

// Builds the trend as a running balance. The first point takes everything up to the first month
// end plus the start balances, and each later point adds only its own month, so no transaction is
// summed twice.
void BM_RawTrend(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    RawTotals totals(db);
    const QList<Date> days = monthEnds();
    for (auto _ : state) {
        bench::Stopwatch watch{"raw trend"};
        int64_t value =
            totals.total("0000-00-00", days.first().toDayString().toStdString()) + rawStartBalances(db);
        std::vector<int64_t> points{value};
        for (qsizetype i = 1; i < days.size(); ++i) {
            // Both bounds are inclusive, so the range starts the day after the previous month end:
            // after 31 January it runs from 1 February to the end of February.
            value += totals.total(days[i - 1].daysLater_DL(1).toDayString().toStdString(),
                                  days[i].toDayString().toStdString());
            points.push_back(value);
        }
        benchmark::DoNotOptimize(points);
    }
}
} // namespace

// Each raw benchmark and its object counterpart run the same fixed number of passes, 20 for the
// sidebar and breakdowns and 5 for the trend.
BENCHMARK(BM_RawSidebarBalances)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectSidebarBalances)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBreakdownByCategory)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectBreakdownByCategory)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBreakdownByGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectBreakdownByGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTrend)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectTrend)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    database(); // planned before any timing
    // The labels must match those given to the stopwatches above letter for letter; rename them in
    // both places together.
    return bench::runBenchmarks(argc, argv, "Reports against the raw SQLite floor",
                                {{"sidebar balances", "object sidebar", "raw sidebar", 3.0},
                                 {"year breakdown by category", "object breakdown", "raw breakdown", 3.0},
                                 {"year breakdown by group", "object grouped", "raw grouped", 3.0},
                                 {"120-month balance trend", "object trend", "raw trend", 3.0}});
}
