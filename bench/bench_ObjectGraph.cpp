// The object graph against raw SQLite on the same machine and disk: 100,000 transactions across 20
// accounts inserted in one save, then one account's transactions fetched, counted and summed exactly.
// The raw floor stores integer cents with prepared statements in one transaction.
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int kAccounts = 20;
constexpr int kTransactions = 100000;

std::map<std::string, std::pair<double, int>> timings; // name -> total seconds, runs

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

std::string amountText(int i) {
    // Varied amounts with cents, some negative.
    const int cents = (i * 7919) % 200000 - 100000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%d.%02d", cents < 0 ? "-" : "", std::abs(cents) / 100,
                  std::abs(cents) % 100);
    return buffer;
}

int amountCents(int i) {
    return (i * 7919) % 200000 - 100000;
}

// ---- object layer -----------------------------------------------------------------------------

struct ObjectStore {
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    ObjectID firstAccount;
};

void fillObjects(ObjectStore& target) {
    target.store =
        PersistentStore::open(target.folder.filePath("bench.ducatelsql"), ModelSchema::dataModel(), nullptr);
    std::unique_ptr<ObjectContext> context = target.store->newContext();
    context->undoManager().disableUndoRegistration();
    Account* accounts[kAccounts];
    for (int a = 0; a < kAccounts; ++a) {
        accounts[a] = Account::insertInContext(*context);
        accounts[a]->setName(QStringLiteral("Account %1").arg(a));
    }
    const Date day = Date::dateWithYear_DL(2024, 1, 1);
    for (int i = 0; i < kTransactions; ++i) {
        Transaction* transaction = Transaction::insertInContext(*context);
        transaction->setAccount(accounts[i % kAccounts]);
        transaction->setAmount(*Decimal::fromString(std::string_view(amountText(i))));
        transaction->setDate(day.advanceDays_DL(i % 365));
        transaction->setTitle(QStringLiteral("Payee"));
    }
    if (!context->save())
        std::abort();
    target.firstAccount = accounts[0]->objectID();
}

ObjectStore& sharedObjectStore() {
    static ObjectStore store;
    if (!store.store)
        fillObjects(store);
    return store;
}

void BM_ObjectInsertAndSave(benchmark::State& state) {
    for (auto _ : state) {
        ObjectStore fresh;
        Stopwatch watch{"object insert+save"};
        fillObjects(fresh);
    }
}

void BM_ObjectFetchAccount(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    for (auto _ : state) {
        std::unique_ptr<ObjectContext> context = shared.store->newContext();
        Stopwatch watch{"object fetch"};
        Account* account = Account::findByID(shared.firstAccount, *context);
        benchmark::DoNotOptimize(Transaction::findByPredicate(Key("account") == account, *context).size());
    }
}

// One context fetching the same account again and again, as the window's does: its records are held, and
// with changes pending (between a change and its save, or after a refused save) every query writes them
// for itself and takes them back.
void fetchAgain(benchmark::State& state, int pending) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    context->undoManager().disableUndoRegistration();
    Account* account = Account::findByID(shared.firstAccount, *context);
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), Key("account") != account);
    request.fetchLimit = pending;
    if (pending > 0)
        for (Transaction* transaction : context->fetch<Transaction>(request))
            transaction->setTitle(QStringLiteral("Edited"));
    Transaction::findByPredicate(Key("account") == account, *context);
    const std::string name = pending > 0 ? "object fetch again, 100 pending" : "object fetch again";
    for (auto _ : state) {
        Stopwatch watch{name};
        benchmark::DoNotOptimize(Transaction::findByPredicate(Key("account") == account, *context).size());
    }
}

void BM_ObjectFetchAgain(benchmark::State& state) {
    fetchAgain(state, 0);
}

void BM_ObjectFetchAgainWithPendingChanges(benchmark::State& state) {
    fetchAgain(state, 100);
}

void BM_ObjectCountWithPendingChanges(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    context->undoManager().disableUndoRegistration();
    Account* account = Account::findByID(shared.firstAccount, *context);
    account->setName(QStringLiteral("Edited"));
    for (auto _ : state) {
        Stopwatch watch{"object count, 1 pending"};
        benchmark::DoNotOptimize(Transaction::countWithPredicate(Key("account") == account, *context));
    }
}

void BM_ObjectCount(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    Account* account = Account::findByID(shared.firstAccount, *context);
    for (auto _ : state) {
        Stopwatch watch{"object count"};
        benchmark::DoNotOptimize(Transaction::countWithPredicate(Key("account") == account, *context));
    }
}

void BM_ObjectExactSum(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    Account* account = Account::findByID(shared.firstAccount, *context);
    for (auto _ : state) {
        Stopwatch watch{"object sum"};
        benchmark::DoNotOptimize(context->sum("Transaction", "amount", Key("account") == account));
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

void fillRaw(RawStore& target) {
    sqlite3_open(target.folder.filePath("raw.sqlite").toUtf8().constData(), &target.db);
    exec(target.db, "PRAGMA journal_mode = WAL");
    exec(target.db, "PRAGMA synchronous = FULL");
    exec(target.db, "CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT, cloudID TEXT)");
    exec(target.db,
         "CREATE TABLE tx (id INTEGER PRIMARY KEY, account INTEGER, cents INTEGER, date TEXT, title TEXT, "
         "cloudID TEXT, isFlagged INTEGER)");
    exec(target.db, "CREATE INDEX tx_account ON tx (account)");
    exec(target.db, "CREATE INDEX tx_cloud ON tx (cloudID)");
    exec(target.db, "BEGIN");
    sqlite3_stmt* account = nullptr;
    sqlite3_prepare_v2(target.db, "INSERT INTO account (id, name, cloudID) VALUES (?, ?, ?)", -1, &account,
                       nullptr);
    for (int a = 1; a <= kAccounts; ++a) {
        const std::string name = "Account " + std::to_string(a);
        const std::string cloud = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        sqlite3_bind_int(account, 1, a);
        sqlite3_bind_text(account, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(account, 3, cloud.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(account);
        sqlite3_reset(account);
    }
    sqlite3_finalize(account);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        target.db,
        "INSERT INTO tx (account, cents, date, title, cloudID, isFlagged) VALUES (?, ?, ?, ?, ?, 1)", -1,
        &insert, nullptr);
    const Date day = Date::dateWithYear_DL(2024, 1, 1);
    for (int i = 0; i < kTransactions; ++i) {
        const std::string date = day.advanceDays_DL(i % 365).toDayString().toStdString();
        const std::string cloud = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        sqlite3_bind_int(insert, 1, i % kAccounts + 1);
        sqlite3_bind_int(insert, 2, amountCents(i));
        sqlite3_bind_text(insert, 3, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "Payee", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, cloud.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(target.db, "COMMIT");
}

RawStore& sharedRawStore() {
    static RawStore store;
    if (store.db == nullptr)
        fillRaw(store);
    return store;
}

void BM_RawInsertAndCommit(benchmark::State& state) {
    for (auto _ : state) {
        RawStore fresh;
        Stopwatch watch{"raw insert+commit"};
        fillRaw(fresh);
    }
}

void BM_RawFetchAccount(benchmark::State& state) {
    RawStore& shared = sharedRawStore();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(shared.db,
                       "SELECT id, account, cents, date, title, cloudID, isFlagged FROM tx WHERE account = ?",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        Stopwatch watch{"raw fetch"};
        sqlite3_bind_int(statement, 1, 1);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(statement, 2));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 4));
            ++rows;
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(statement);
}

void BM_RawCount(benchmark::State& state) {
    RawStore& shared = sharedRawStore();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(shared.db, "SELECT count(*) FROM tx WHERE account = ?", -1, &statement, nullptr);
    for (auto _ : state) {
        Stopwatch watch{"raw count"};
        sqlite3_bind_int(statement, 1, 1);
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

void BM_RawSumCents(benchmark::State& state) {
    RawStore& shared = sharedRawStore();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(shared.db, "SELECT sum(cents) FROM tx WHERE account = ?", -1, &statement, nullptr);
    for (auto _ : state) {
        Stopwatch watch{"raw sum"};
        sqlite3_bind_int(statement, 1, 1);
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}
} // namespace

BENCHMARK(BM_RawInsertAndCommit)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectInsertAndSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFetchAccount)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectFetchAccount)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectFetchAgain)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectFetchAgainWithPendingChanges)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCount)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectCount)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectCountWithPendingChanges)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSumCents)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectExactSum)->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const struct {
        const char* what;
        const char* object;
        const char* raw;
        double goal;
    } ratios[] = {{"insert and save", "object insert+save", "raw insert+commit", 3.0},
                  {"fetch one account", "object fetch", "raw fetch", 0.0},
                  {"  again, records held", "object fetch again", "raw fetch", 0.0},
                  {"  again, 100 changes pending", "object fetch again, 100 pending", "raw fetch", 0.0},
                  {"count one account", "object count", "raw count", 2.0},
                  {"  with 1 change pending", "object count, 1 pending", "raw count", 0.0},
                  {"exact sum of one account", "object sum", "raw sum", 2.0}};
    std::printf("\nObject layer against the raw SQLite floor:\n");
    for (const auto& ratio : ratios) {
        const double raw = mean(ratio.raw);
        if (raw <= 0 || mean(ratio.object) <= 0)
            continue;
        const double value = mean(ratio.object) / raw;
        if (ratio.goal > 0)
            std::printf("  %-26s %6.2fx  (goal %.0fx: %s)\n", ratio.what, value, ratio.goal,
                        value <= ratio.goal ? "met" : "missed");
        else
            std::printf("  %-26s %6.2fx\n", ratio.what, value);
    }
    return 0;
}
