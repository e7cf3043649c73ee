// Import from App of a large two-account QIF file (60,000 lines), as the window runs it: the operation on
// its own thread and context, its save taken into the main context, while the main thread's event loop
// turns. Beside it the floor: reading the file plus raw inserts of the rows the import stored. Also the
// longest main-thread stall, the longest gap between two progress reports, and the longest wait from
// Abort to the operation's answer at points throughout the import.
#include "bench/support/RatioPrinter.h"
#include "bench/support/RawRows.h"
#include "import/ImportOperation.h"
#include "import/QIFReader.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kLinesPerAccount = 30000;

// Two accounts of 30,000 lines each over ten years, day first, with categories, transfers and splits.
const QString& qifFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("two-accounts.qif"));
        QByteArray text;
        text.reserve(2 * kLinesPerAccount * 70);
        for (const char* account : {"Everyday", "Savings"}) {
            text +=
                QStringLiteral("!Account\nN%1\nTBank\n^\n!Type:Bank\n").arg(QLatin1String(account)).toUtf8();
            for (int i = 0; i < kLinesPerAccount; ++i) {
                const QDate day = QDate(2014, 1, 1).addDays(i / 8);
                text += "D" + day.toString(QStringLiteral("dd/MM/yyyy")).toUtf8() + "\n";
                const int cents = -(i * 7919 % 20000) - 100;
                const QByteArray amount = QByteArray::number(cents / 100) + "." +
                                          QByteArray::number(-cents % 100).rightJustified(2, '0');
                text += "T" + amount + "\nPPayee " + QByteArray::number(i % 400) + "\n";
                if (i % 10 == 0) {
                    text +=
                        "S" + QByteArray("Food:Part ") + QByteArray::number(i % 7) + "\n$" + amount + "\n";
                    text += "SHome\n$0\n";
                } else if (i % 13 == 0) {
                    text += "L[Cash]\n";
                } else {
                    text += "LCategory " + QByteArray::number(i % 60) + "\n";
                }
                text += "^\n";
            }
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            std::fprintf(stderr, "the QIF file was not written\n");
        return file;
    }();
    return path;
}

struct Run {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("import.ducatelsql"));
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> main;
    Run() {
        store = PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        main = store->newContext();
        ObjectContext::setMainContext(main.get());
    }
    ~Run() {
        ObjectContext::setMainContext(nullptr);
        main.reset();
        store.reset();
    }
};

// Runs the operation while the loop turns; aborts after `abortAfterMs` (negative: never). Answers the
// longest stall of the loop, the longest gap between progress reports, and the wait for Abort's answer.
struct Watched {
    qint64 longestStall = 0;
    qint64 longestProgressGap = 0;
    qint64 abortWait = -1; // until the operation says it stops
    qint64 abortEnd = -1;  // until it has taken back what it saved
    bool finished = false;
};
Watched watch(Run& run, int abortAfterMs) {
    Watched seen;
    ImportOperation operation(run.store, qifFile());
    operation.setUserSelectedDateFormat(DateOrder::DMY);
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QElapsedTimer sinceProgress;
    QElapsedTimer sinceAbort;
    bool counting = false;
    QObject::connect(&operation, &ImportOperation::progressChanged, [&](qint64 value, qint64 maximum) {
        if (counting && maximum > 0 && value < maximum)
            seen.longestProgressGap = std::max(seen.longestProgressGap, sinceProgress.restart());
        if (maximum > 0 && !counting) {
            counting = true;
            sinceProgress.start();
        }
        if (value == maximum)
            counting = false;
    });
    QObject::connect(&operation, &ImportOperation::finished, &loop, [&](const ImportOperationResult& result) {
        if (result.notification)
            run.main->mergeChangesFromSave(*result.notification);
        seen.finished = true;
        loop.quit();
    });
    QObject::connect(&operation, &ImportOperation::stopping, [&] {
        if (sinceAbort.isValid())
            seen.abortWait = sinceAbort.elapsed();
    });
    QObject::connect(&operation, &ImportOperation::failed, &loop, [&] {
        if (sinceAbort.isValid())
            seen.abortEnd = sinceAbort.elapsed();
        loop.quit();
    });
    QObject::connect(&operation, &ImportOperation::saveFailed, &loop, [&] { loop.quit(); });
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { seen.longestStall = std::max(seen.longestStall, sinceTick.restart()); });
    if (abortAfterMs >= 0)
        QTimer::singleShot(abortAfterMs, [&] {
            sinceAbort.start();
            operation.abort();
        });
    sinceTick.start();
    ticker.start();
    operation.start();
    loop.exec();
    ticker.stop();
    return seen;
}

// The rows an import stored, kept for the floor's raw inserts in a folder of this process's own, so that
// runs at the same time never share them; the folder goes when the process ends.
const QString& keptImportPath() {
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("import.sqlite"));
    return path;
}

void BM_ImportFromApp(benchmark::State& state) {
    qifFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>();
        state.ResumeTiming();
        Watched seen;
        {
            bench::Stopwatch timed("import");
            seen = watch(*run, -1);
        }
        state.PauseTiming();
        if (!seen.finished)
            state.SkipWithError("the import did not finish");
        bench::Figures::add("main-thread stall", double(seen.longestStall) / 1000.0);
        bench::Figures::add("progress gap", double(seen.longestProgressGap) / 1000.0);
        // The floor's rows: what this import stored, kept for the raw inserts (with what its log holds).
        const QString& kept = keptImportPath();
        QFile::remove(kept);
        {
            const std::unique_ptr<ObjectContext> reader = run->store->newContext();
            int logPages = -1;
            int copied = -1;
            const int rc = sqlite3_wal_checkpoint_v2(reader->connection(), nullptr,
                                                     SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied);
            if (rc != SQLITE_OK || logPages != copied || !QFile::copy(run->path, kept))
                std::fprintf(stderr, "the imported rows could not be kept\n");
        }
        run.reset();
        state.ResumeTiming();
    }
}

// Abort at points spread over the import: the longest wait for the operation to answer.
void BM_AbortAnswers(benchmark::State& state) {
    qifFile();
    for (auto _ : state) {
        qint64 longest = 0;
        qint64 longestEnd = 0;
        qint64 longestStall = 0;
        for (int at : {50, 400, 900, 1500, 2200, 3000}) {
            Run run;
            const Watched seen = watch(run, at);
            longest = std::max(longest, seen.abortWait);
            longestEnd = std::max(longestEnd, seen.abortEnd);
            longestStall = std::max(longestStall, seen.longestStall);
            // What the stopped import saved is all taken back. (An import that ended before the abort
            // came keeps its lines.)
            if (!seen.finished && Transaction::countInContext(*run.store->newContext()) != 0)
                state.SkipWithError("the aborted import left transactions");
            if (seen.finished)
                std::fprintf(stderr, "the import had ended before the abort after %d ms\n", at);
        }
        bench::Figures::add("abort wait", double(longest) / 1000.0);
        bench::Figures::add("abort end", double(longestEnd) / 1000.0);
        bench::Figures::add("abort stall", double(longestStall) / 1000.0);
    }
}

// Reading the file, then every row the import stored inserted into an empty store with the same tables
// and indexes: with a statement a table, each row's values bound one by one ("floor"), and by SQLite
// itself in one statement a table, which copies records and index entries in order ("copy").
void BM_ReadAndRawInsert(benchmark::State& state) {
    const QString& imported = keptImportPath();
    if (!QFile::exists(imported)) {
        state.SkipWithError("run the import first");
        return;
    }
    const bool rowByRow = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("raw.ducatelsql"));
        PersistentStore::open(path, ModelSchema::dataModel(), nullptr).reset();
        sqlite3* db = bench::openRaw(path);
        bench::RawRows rows;
        if (rowByRow) {
            sqlite3* source = bench::openRaw(imported);
            for (const EntityDescription& entity : ModelSchema::dataModel().entities())
                rows.read(source, entity.name, 0);
            sqlite3_close(source);
        } else {
            const QByteArray attach = "ATTACH DATABASE '" + imported.toUtf8() + "' AS src";
            sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        }
        state.ResumeTiming();
        bool written = true;
        {
            bench::Stopwatch timed(rowByRow ? "floor" : "copy");
            const QList<AccountDictionary> accounts = QIFReader::parseAccountsFileFromApp(qifFile());
            benchmark::DoNotOptimize(accounts);
            if (rowByRow) {
                written = rows.writeInto(db);
            } else {
                written = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                for (const EntityDescription& entity : ModelSchema::dataModel().entities()) {
                    const QByteArray sql = QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM src.\"%1\"")
                                               .arg(entity.name)
                                               .toUtf8();
                    written =
                        written && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
                }
                written = sqlite3_exec(db, written ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) ==
                              SQLITE_OK &&
                          written;
            }
        }
        state.PauseTiming();
        sqlite3_close(db);
        if (!written)
            state.SkipWithError("the raw inserts failed");
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ImportFromApp)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndRawInsert)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbortAnswers)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const std::vector<bench::Ratio> ratios{
        {"60,000 lines in two accounts: import against reading and raw inserts", "import", "floor", 2.0},
        {"  the same rows copied by SQLite a table at once, beside the floor", "copy", "floor"},
        {"  longest main-thread stall", "main-thread stall", "", 0, 0.050},
        {"  longest gap between two progress reports", "progress gap", "", 0, 0.100},
        {"  longest wait for Abort to answer (the import says it stops)", "abort wait", "", 0, 0.100},
        {"  longest time from Abort until what it saved is taken back", "abort end", ""},
        {"  longest main-thread stall while it stops", "abort stall", "", 0, 0.050},
    };
    return bench::runBenchmarks(argc, argv, "Import from App of a two-account QIF file", ratios);
}
