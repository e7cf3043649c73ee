// The object graph against raw SQLite on the same machine and disk: the generated large database
// (100,000 transactions across 20 accounts, one in ten split, with its categories, scheduled items and
// budgets) inserted in one save, then one account's transactions fetched, counted and summed exactly.
// The raw floor stores the same rows, amounts as integer cents, with prepared statements in one
// transaction.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

namespace {
// Both layers are filled from this one plan, so the object store and the raw store hold the same
// rows. It is built on the first call and lives until the process ends.
const bench::LargeDatabase& database() {
    static const bench::LargeDatabase plan;
    return plan;
}

// ---- object layer -----------------------------------------------------------------------------

struct ObjectStore {
    // Members are destroyed in reverse order, so declaring the folder first keeps it on disk until
    // this struct's hold on the store has been released.
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    // Kept as an ID, not a pointer, because each benchmark looks the account up again in a context
    // of its own.
    ObjectID firstAccount;
};

// Opens a store in the target's folder and writes the whole plan through one short-lived context.
// If the write yields no records the program aborts, so no figure is taken from a store that was
// not filled.
void fillObjects(ObjectStore& target) {
    target.store =
        PersistentStore::open(target.folder.filePath("bench.ducatelsql"), ModelSchema::dataModel(), nullptr);
    std::unique_ptr<ObjectContext> context = target.store->newContext();
    const std::optional<bench::LargeDatabase::Records> records = database().write(*context);
    if (!records)
        std::abort();
    target.firstAccount = records->accounts.first()->objectID();
}

ObjectStore& sharedObjectStore() {
    // Filled once, by whichever benchmark asks first, and then shared by the rest. The benchmarks
    // that edit objects do so in their own contexts and never save; one that saved would change
    // what the later ones measure.
    static ObjectStore store;
    if (!store.store)
        fillObjects(store);
    return store;
}

void BM_ObjectInsertAndSave(benchmark::State& state) {
    for (auto _ : state) {
        ObjectStore fresh;
        // Declared after the store, so the watch is destroyed first: closing the store and
        // deleting its folder fall outside its lifetime, while opening the store and writing the
        // rows fall inside.
        bench::Stopwatch watch{"object insert+save"};
        fillObjects(fresh);
    }
}

void BM_ObjectFetchAccount(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    for (auto _ : state) {
        // A new context for each pass, made before the watch starts, so that no pass finds objects
        // held by the one before. The account's own lookup is timed together with the fetch.
        std::unique_ptr<ObjectContext> context = shared.store->newContext();
        bench::Stopwatch watch{"object fetch"};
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
    // The edits below are only there to be pending, so they are kept out of the undo manager.
    context->undoManager().disableUndoRegistration();
    Account* account = Account::findByID(shared.firstAccount, *context);
    // The edited transactions are taken from the other accounts. The timed query therefore matches
    // the same rows with or without changes pending, and the two figures differ only by the cost
    // of the pending state.
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), Key("account") != account);
    // With pending at 0 the request is never run, so the limit matters only for a positive count.
    request.fetchLimit = pending;
    if (pending > 0)
        for (Transaction* transaction : context->fetch<Transaction>(request))
            transaction->setTitle(QStringLiteral("Edited"));
    // An untimed first fetch, so that even the first timed pass finds the account's records
    // already held by the context.
    Transaction::findByPredicate(Key("account") == account, *context);
    // The label says 100 whatever positive count is passed, and the table in main looks for this
    // exact text. A caller with another count needs a label and a table row of its own.
    const std::string name = pending > 0 ? "object fetch again, 100 pending" : "object fetch again";
    for (auto _ : state) {
        bench::Stopwatch watch{name};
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
    // The one pending change is on the account, not on a transaction, and it is never saved, so
    // every pass counts the same rows with that change still waiting.
    account->setName(QStringLiteral("Edited"));
    for (auto _ : state) {
        bench::Stopwatch watch{"object count, 1 pending"};
        benchmark::DoNotOptimize(Transaction::countWithPredicate(Key("account") == account, *context));
    }
}

void BM_ObjectCount(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    Account* account = Account::findByID(shared.firstAccount, *context);
    for (auto _ : state) {
        bench::Stopwatch watch{"object count"};
        benchmark::DoNotOptimize(Transaction::countWithPredicate(Key("account") == account, *context));
    }
}

void BM_ObjectExactSum(benchmark::State& state) {
    ObjectStore& shared = sharedObjectStore();
    std::unique_ptr<ObjectContext> context = shared.store->newContext();
    Account* account = Account::findByID(shared.firstAccount, *context);
    for (auto _ : state) {
        bench::Stopwatch watch{"object sum"};
        // The entity and the attribute are given by name as strings, so renaming either in the
        // model would not be caught here by the compiler.
        benchmark::DoNotOptimize(context->sum("Transaction", "amount", Key("account") == account));
    }
}

// ---- raw floor --------------------------------------------------------------------------------

struct RawStore {
    QTemporaryDir folder;
    sqlite3* db = nullptr;
    // The destructor's body runs before the members are destroyed, so the database is closed
    // before its folder is deleted. Closing a null handle does nothing, which covers a store that
    // was never filled.
    ~RawStore() { sqlite3_close(db); }
};

void exec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Owns one prepared statement for as long as it is in scope. Parameters are numbered from 1, and
// since a reset keeps the old bindings, each row must bind every parameter again or it would
// repeat the previous row's value.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    void text(int column, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The buffer is gone when this
        // method returns, before run() reads the value.
        sqlite3_bind_text(handle, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Turns a position in the plan into a row id: positions count from 0 and ids from 1, so
    // position 0 becomes id 1 and position 7 becomes id 8. A negative position means no reference
    // and is stored as NULL.
    void reference(int column, int index) {
        if (index >= 0)
            sqlite3_bind_int(handle, column, index + 1);
        else
            sqlite3_bind_null(handle, column);
    }
    // One step completes an INSERT, which returns no rows. The reset is needed before the
    // statement can be bound again for the next row.
    void run() {
        sqlite3_step(handle);
        sqlite3_reset(handle);
    }
};

void fillRaw(RawStore& target) {
    sqlite3_open(target.folder.filePath("raw.sqlite").toUtf8().constData(), &target.db);
    exec(target.db, "PRAGMA journal_mode = WAL");
    // In WAL mode, FULL syncs the log at each commit, so the raw insert figure includes the wait
    // for the disk.
    exec(target.db, "PRAGMA synchronous = FULL");
    exec(target.db,
         "CREATE TABLE account (id INTEGER PRIMARY KEY, name TEXT, currency INTEGER, start INTEGER, "
         "cloudID TEXT)");
    exec(target.db, "CREATE TABLE category (id INTEGER PRIMARY KEY, name TEXT, grp INTEGER, cloudID TEXT)");
    exec(target.db,
         "CREATE TABLE tx (id INTEGER PRIMARY KEY, account INTEGER, cents INTEGER, date TEXT, sortKey TEXT, "
         "title TEXT, category INTEGER, cloudID TEXT, isFlagged INTEGER)");
    exec(target.db, "CREATE TABLE line (id INTEGER PRIMARY KEY, tx INTEGER, cents INTEGER, category INTEGER, "
                    "cloudID TEXT)");
    // The indexes exist before the first row, so the inserts pay for their upkeep. Only this one
    // serves the queries timed below; the other two add to the cost of inserting.
    exec(target.db, "CREATE INDEX tx_account ON tx (account)");
    exec(target.db, "CREATE INDEX tx_cloud ON tx (cloudID)");
    exec(target.db, "CREATE INDEX line_tx ON line (tx)");
    // Without one transaction around all the inserts, each would commit, and sync, by itself.
    exec(target.db, "BEGIN");
    {
        Statement account(target.db,
                          "INSERT INTO account (name, currency, start, cloudID) VALUES (?, ?, ?, ?)");
        // Rows go into an empty table in plan order and take the ids 1, 2, 3 and so on.
        // reference() depends on this, so skipping or reordering rows here would point
        // transactions at the wrong account.
        for (const bench::LargeDatabase::AccountRow& row : database().accounts()) {
            account.text(1, row.name);
            sqlite3_bind_int(account.handle, 2, row.currency);
            sqlite3_bind_int64(account.handle, 3, row.startCents);
            account.text(4, row.cloudID);
            account.run();
        }
        Statement category(target.db, "INSERT INTO category (name, grp, cloudID) VALUES (?, ?, ?)");
        for (const bench::LargeDatabase::CategoryRow& row : database().categories()) {
            category.text(1, row.name);
            category.reference(2, row.group);
            category.text(3, row.cloudID);
            category.run();
        }
        Statement tx(target.db, "INSERT INTO tx (account, cents, date, sortKey, title, category, cloudID, "
                                "isFlagged) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        Statement line(target.db, "INSERT INTO line (tx, cents, category, cloudID) VALUES (?, ?, ?, ?)");
        for (const bench::LargeDatabase::TransactionRow& row : database().transactions()) {
            tx.reference(1, row.account);
            sqlite3_bind_int64(tx.handle, 2, row.cents);
            tx.text(3, row.date.toDayString());
            tx.text(4, row.sortKey);
            tx.text(5, row.title);
            tx.reference(6, row.category);
            tx.text(7, row.cloudID);
            sqlite3_bind_int(tx.handle, 8, row.flagged ? 1 : 0);
            tx.run();
            // Read before any line is inserted, because each of those inserts replaces the
            // connection's last row id.
            const sqlite3_int64 id = sqlite3_last_insert_rowid(target.db);
            // The lines and their cloud IDs are parallel lists: entry l of one belongs to entry l
            // of the other.
            for (size_t l = 0; l < row.lines.size(); ++l) {
                sqlite3_bind_int64(line.handle, 1, id);
                sqlite3_bind_int64(line.handle, 2, row.lines[l].cents);
                line.reference(3, row.lines[l].category);
                line.text(4, row.lineCloudIDs[l]);
                line.run();
            }
        }
    }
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
        // As in the object benchmark, the watch ends before the store is closed and deleted.
        // Creating the tables and indexes is timed with the rows.
        bench::Stopwatch watch{"raw insert+commit"};
        fillRaw(fresh);
    }
}

void BM_RawFetchAccount(benchmark::State& state) {
    RawStore& shared = sharedRawStore();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        shared.db,
        "SELECT id, account, cents, date, sortKey, title, category, cloudID, isFlagged FROM tx WHERE "
        "account = ?",
        -1, &statement, nullptr);
    for (auto _ : state) {
        bench::Stopwatch watch{"raw fetch"};
        // Id 1 is the first account of the plan. Binding again is possible only because each pass
        // ends with a reset.
        sqlite3_bind_int(statement, 1, 1);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Result columns count from 0, unlike parameters: 2 is cents, 3 the date and 4 the
            // sort key. The text is read in place, with no string built from it, which keeps this
            // a floor.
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
        bench::Stopwatch watch{"raw count"};
        sqlite3_bind_int(statement, 1, 1);
        // A count without grouping gives exactly one row, even when nothing matches, so one step
        // is enough. The value has to be read before the reset.
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

void BM_RawSumCents(benchmark::State& state) {
    RawStore& shared = sharedRawStore();
    sqlite3_stmt* statement = nullptr;
    // The cents are not in the account index, so each matching row has to be read from the table,
    // which the count does not need. Summing integers keeps the result exact.
    sqlite3_prepare_v2(shared.db, "SELECT sum(cents) FROM tx WHERE account = ?", -1, &statement, nullptr);
    for (auto _ : state) {
        bench::Stopwatch watch{"raw sum"};
        sqlite3_bind_int(statement, 1, 1);
        sqlite3_step(statement);
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, 0));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}
} // namespace

// The iteration counts are fixed, and small here because each pass builds the whole database. The
// shared stores are filled before the timed loops of the first benchmarks that use them.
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
    database(); // planned before any timing
    // Each row names its label, the watch measured and the watch it is set against. These names
    // must match the Stopwatch texts above letter for letter; "raw fetch" serves as the floor of
    // three rows.
    return bench::runBenchmarks(
        argc, argv, "Object layer against the raw SQLite floor",
        {{"insert and save", "object insert+save", "raw insert+commit", 3.0},
         {"fetch one account", "object fetch", "raw fetch"},
         {"  again, records held", "object fetch again", "raw fetch"},
         {"  again, 100 changes pending", "object fetch again, 100 pending", "raw fetch"},
         {"count one account", "object count", "raw count", 2.0},
         {"  with 1 change pending", "object count, 1 pending", "raw count"},
         {"exact sum of one account", "object sum", "raw sum", 2.0}});
}
