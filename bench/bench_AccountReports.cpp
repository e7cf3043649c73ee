// Sidebar balances, a year's category breakdown (by category and by group) and 120 months of the
// balance trend over a generated database: 20 accounts in 4 currencies, 100,000 transactions over 10
// years, one in ten split in two lines. Each is compared in the same run with the same sums written as
// raw sqlite3 statements over integer cents, the floor of any store query.
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kAccounts = 20;
constexpr int kTransactions = 100000;
constexpr int kDays = 3650;
constexpr int kCategories = 30;
constexpr int kGroups = 6;
const char* const kCodes[] = {"USD", "EUR", "CHF", "GBP"};
const char* const kRates[] = {"1", "0.9", "0.95", "0.8"};
// The same rates as whole fractions for the raw floor: rate = numerator / 100.
const int kRateHundredths[] = {100, 90, 95, 80};

std::map<std::string, std::pair<double, int>> timings;

struct Stopwatch {
    std::string name;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Stopwatch() {
        auto& entry = timings[name];
        entry.first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        entry.second += 1;
    }
};

double mean(const std::string& name) {
    const auto& entry = timings[name];
    return entry.second == 0 ? 0 : entry.first / entry.second;
}

int amountCents(int i) {
    return (i * 7919) % 40000 - 25000;
}

Decimal centsToDecimal(int64_t cents) {
    return *Decimal::fromString(QStringLiteral("%1%2.%3")
                                    .arg(cents < 0 ? "-" : "")
                                    .arg(std::abs(cents) / 100)
                                    .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0')));
}

int accountOf(int i) {
    return i % kAccounts;
}
int currencyOf(int account) {
    return account % 4;
}
int categoryOf(int i) {
    return (i / 7) % (kCategories + 1) - 1; // -1: uncategorised
}
bool isSplit(int i) {
    return i % 10 == 3;
}
Date dayOf(int i) {
    return Date::dateWithYear_DL(2016, 1, 1).advanceDays_DL(int64_t(i) * kDays / kTransactions);
}

QList<Date> monthEnds() {
    QList<Date> days;
    Date month = Date::dateWithYear_DL(2016, 1, 1);
    for (int m = 0; m < 120; ++m) {
        days.append(month.endOfMonth_dl().utcDay());
        month = month.monthsLater_DL(1);
    }
    return days;
}

// ---- object layer -----------------------------------------------------------------------------

struct ObjectStore {
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
};

ObjectStore& objectStore() {
    static ObjectStore target;
    if (target.store)
        return target;
    target.store =
        PersistentStore::open(target.folder.filePath("bench.ducatelsql"), ModelSchema::dataModel(), nullptr);
    std::unique_ptr<ObjectContext> context = target.store->newContext();
    context->undoManager().disableUndoRegistration();
    for (int c = 0; c < 4; ++c) {
        Currency* currency = Currency::insertInContext(*context);
        currency->setCode(kCodes[c]);
        currency->setRate(*Decimal::fromString(std::string_view(kRates[c])));
    }
    Global::insertInContext(*context)->setHomeCurrencyCode("USD");
    std::vector<Account*> accounts;
    for (int a = 0; a < kAccounts; ++a) {
        Account* account = Account::insertInContext(*context);
        account->setName(QStringLiteral("Account %1").arg(a));
        account->setCurrencyCode(kCodes[currencyOf(a)]);
        account->setStartBalance(centsToDecimal(100000 + a));
        accounts.push_back(account);
    }
    std::vector<CategoryGroup*> groups;
    for (int g = 0; g < kGroups; ++g) {
        groups.push_back(CategoryGroup::insertInContext(*context));
        groups.back()->setName(QStringLiteral("Group %1").arg(g));
    }
    std::vector<CategoryDL*> categories;
    for (int c = 0; c < kCategories; ++c) {
        CategoryDL* category = CategoryDL::insertInContext(*context);
        category->setName(QStringLiteral("Category %1").arg(c));
        if (c % 3 != 0)
            category->setGroup(groups[size_t(c % kGroups)]);
        categories.push_back(category);
    }
    const auto categoryFor = [&](int index) { return index < 0 ? nullptr : categories[size_t(index)]; };
    for (int i = 0; i < kTransactions; ++i) {
        Transaction* transaction = Transaction::insertInContext(*context);
        transaction->setAccount(accounts[size_t(accountOf(i))]);
        transaction->setDate(dayOf(i));
        transaction->setAmount(centsToDecimal(amountCents(i)));
        transaction->setSortKey(QStringLiteral("k%1").arg(i));
        if (!isSplit(i)) {
            transaction->setCategory(categoryFor(categoryOf(i)));
            continue;
        }
        SplitSet* set = SplitSet::insertInContext(*context);
        set->setTransaction(transaction);
        const int first = amountCents(i) / 3;
        const int lines[2] = {first, amountCents(i) - first};
        for (int l = 0; l < 2; ++l) {
            Split* split = Split::insertInContext(*context);
            split->setSplitSet(set);
            split->setAmount(centsToDecimal(lines[l]));
            split->setCategory(categoryFor((categoryOf(i) + l + 1) % kCategories));
        }
    }
    if (!context->save())
        std::abort();
    return target;
}

void BM_ObjectSidebarBalances(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore().store->newContext();
    for (auto _ : state) {
        Stopwatch watch{"object sidebar"};
        for (Account* account : Account::sortedAccountsInContext(*context))
            benchmark::DoNotOptimize(account->balance());
        benchmark::DoNotOptimize(Account::overallBalanceInContext(*context));
    }
}

void BM_ObjectBreakdownByCategory(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore().store->newContext();
    for (auto _ : state) {
        Stopwatch watch{"object breakdown"};
        benchmark::DoNotOptimize(Account::breakdownFromDate(Date::dateWithYear_DL(2020, 1, 1),
                                                            Date::dateWithYear_DL(2020, 12, 31), *context));
    }
}

void BM_ObjectBreakdownByGroup(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore().store->newContext();
    for (auto _ : state) {
        Stopwatch watch{"object grouped"};
        benchmark::DoNotOptimize(Account::breakdownFromDate(
            Date::dateWithYear_DL(2020, 1, 1), Date::dateWithYear_DL(2020, 12, 31), nullptr, *context));
    }
}

void BM_ObjectTrend(benchmark::State& state) {
    std::unique_ptr<ObjectContext> context = objectStore().store->newContext();
    const QList<Date> days = monthEnds();
    for (auto _ : state) {
        Stopwatch watch{"object trend"};
        benchmark::DoNotOptimize(Account::balanceTrendForMonths(days, *context));
    }
}

// ---- raw floor --------------------------------------------------------------------------------

struct RawStore {
    QTemporaryDir folder;
    sqlite3* db = nullptr;
    ~RawStore() { sqlite3_close(db); }
};

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
};

RawStore& rawStore() {
    static RawStore target;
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
    exec(db, "CREATE INDEX tx_account ON tx (account)");
    exec(db, "CREATE INDEX tx_date ON tx (date)");
    exec(db, "CREATE INDEX line_tx ON line (tx)");
    exec(db, "BEGIN");
    {
        Statement account(db, "INSERT INTO account VALUES (?, ?, ?)");
        for (int a = 0; a < kAccounts; ++a) {
            sqlite3_bind_int(account.handle, 1, a + 1);
            sqlite3_bind_int(account.handle, 2, currencyOf(a));
            sqlite3_bind_int(account.handle, 3, 100000 + a);
            sqlite3_step(account.handle);
            sqlite3_reset(account.handle);
        }
        Statement category(db, "INSERT INTO category VALUES (?, ?)");
        for (int c = 0; c < kCategories; ++c) {
            sqlite3_bind_int(category.handle, 1, c + 1);
            if (c % 3 != 0)
                sqlite3_bind_int(category.handle, 2, c % kGroups + 1);
            else
                sqlite3_bind_null(category.handle, 2);
            sqlite3_step(category.handle);
            sqlite3_reset(category.handle);
        }
        Statement tx(db, "INSERT INTO tx VALUES (?, ?, ?, ?, ?, ?)");
        Statement line(db, "INSERT INTO line (tx, cents, category) VALUES (?, ?, ?)");
        for (int i = 0; i < kTransactions; ++i) {
            const std::string date = dayOf(i).toDayString().toStdString();
            sqlite3_bind_int(tx.handle, 1, i + 1);
            sqlite3_bind_int(tx.handle, 2, accountOf(i) + 1);
            sqlite3_bind_int(tx.handle, 3, amountCents(i));
            sqlite3_bind_text(tx.handle, 4, date.c_str(), -1, SQLITE_TRANSIENT);
            if (!isSplit(i) && categoryOf(i) >= 0)
                sqlite3_bind_int(tx.handle, 5, categoryOf(i) + 1);
            else
                sqlite3_bind_null(tx.handle, 5);
            sqlite3_bind_int(tx.handle, 6, isSplit(i) ? 1 : 0);
            sqlite3_step(tx.handle);
            sqlite3_reset(tx.handle);
            if (!isSplit(i))
                continue;
            const int first = amountCents(i) / 3;
            const int lines[2] = {first, amountCents(i) - first};
            for (int l = 0; l < 2; ++l) {
                sqlite3_bind_int(line.handle, 1, i + 1);
                sqlite3_bind_int(line.handle, 2, lines[l]);
                sqlite3_bind_int(line.handle, 3, (categoryOf(i) + l + 1) % kCategories + 1);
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
    const int64_t scaled = cents * kRateHundredths[0] * 2 / kRateHundredths[currency];
    return (scaled + (scaled < 0 ? -1 : 1)) / 2;
}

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
            sqlite3_bind_text(statement, 1, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, to.c_str(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(home.handle) == SQLITE_ROW)
            sum += sqlite3_column_int64(home.handle, 0);
        sqlite3_reset(home.handle);
        while (sqlite3_step(foreign.handle) == SQLITE_ROW)
            sum += toHome(sqlite3_column_int64(foreign.handle, 1), sqlite3_column_int(foreign.handle, 0));
        sqlite3_reset(foreign.handle);
        return sum;
    }
};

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
        Stopwatch watch{"raw sidebar"};
        while (sqlite3_step(order.handle) == SQLITE_ROW) {
            sqlite3_bind_int(balance.handle, 1, sqlite3_column_int(order.handle, 0));
            sqlite3_step(balance.handle);
            benchmark::DoNotOptimize(sqlite3_column_int64(order.handle, 1) +
                                     sqlite3_column_int64(balance.handle, 0));
            sqlite3_reset(balance.handle);
        }
        sqlite3_reset(order.handle);
        benchmark::DoNotOptimize(totals.total("0000-00-00", "9999-99-99") + rawStartBalances(db));
    }
}

std::map<int, int64_t> rawBreakdown(sqlite3* db) {
    Statement unsplit(db, "SELECT a.currency, t.category, sum(t.cents) FROM tx t JOIN account a ON a.id = "
                          "t.account WHERE t.split = 0 AND t.date >= ? AND t.date <= ? GROUP BY 1, 2");
    Statement lines(db,
                    "SELECT a.currency, l.category, sum(l.cents) FROM line l JOIN tx t ON t.id = l.tx JOIN "
                    "account a ON a.id = t.account WHERE t.date >= ? AND t.date <= ? GROUP BY 1, 2");
    std::map<int, int64_t> sums;
    for (sqlite3_stmt* statement : {unsplit.handle, lines.handle}) {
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
        Stopwatch watch{"raw breakdown"};
        benchmark::DoNotOptimize(rawBreakdown(db));
    }
}

void BM_RawBreakdownByGroup(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    Statement groupOf(db, "SELECT grp FROM category WHERE id = ?");
    for (auto _ : state) {
        Stopwatch watch{"raw grouped"};
        std::map<int, int64_t> income, expense;
        for (const auto& [category, sum] : rawBreakdown(db)) {
            int key = category;
            sqlite3_bind_int(groupOf.handle, 1, category);
            if (sqlite3_step(groupOf.handle) == SQLITE_ROW &&
                sqlite3_column_type(groupOf.handle, 0) != SQLITE_NULL)
                key = -sqlite3_column_int(groupOf.handle, 0);
            sqlite3_reset(groupOf.handle);
            (sum > 0 ? income : expense)[key] += sum;
        }
        benchmark::DoNotOptimize(income);
        benchmark::DoNotOptimize(expense);
    }
}

void BM_RawTrend(benchmark::State& state) {
    sqlite3* db = rawStore().db;
    RawTotals totals(db);
    const QList<Date> days = monthEnds();
    for (auto _ : state) {
        Stopwatch watch{"raw trend"};
        int64_t value =
            totals.total("0000-00-00", days.first().toDayString().toStdString()) + rawStartBalances(db);
        std::vector<int64_t> points{value};
        for (qsizetype i = 1; i < days.size(); ++i) {
            value += totals.total(days[i - 1].daysLater_DL(1).toDayString().toStdString(),
                                  days[i].toDayString().toStdString());
            points.push_back(value);
        }
        benchmark::DoNotOptimize(points);
    }
}
} // namespace

BENCHMARK(BM_RawSidebarBalances)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectSidebarBalances)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBreakdownByCategory)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectBreakdownByCategory)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBreakdownByGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectBreakdownByGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTrend)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectTrend)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const struct {
        const char* what;
        const char* object;
        const char* raw;
    } ratios[] = {{"sidebar balances", "object sidebar", "raw sidebar"},
                  {"year breakdown by category", "object breakdown", "raw breakdown"},
                  {"year breakdown by group", "object grouped", "raw grouped"},
                  {"120-month balance trend", "object trend", "raw trend"}};
    std::printf("\nReports against the raw SQLite floor (goal 3x):\n");
    for (const auto& ratio : ratios) {
        const double raw = mean(ratio.raw);
        if (raw <= 0 || mean(ratio.object) <= 0)
            continue;
        const double value = mean(ratio.object) / raw;
        std::printf("  %-28s %6.2fx  (%s)\n", ratio.what, value, value <= 3.0 ? "met" : "missed");
    }
    return 0;
}
