// The folder sync engine at the size of a long-used store: 100,000 transactions attached (baseline
// written), joined from a second computer (baseline read and applied), then 1,000 saves of one change
// each, every one exported and merged on the other side. The baseline apply is compared with a plain
// bulk insert of the same rows through the same store, in the same run.

#include "../tests/platform/sync/SyncTestComputer.h"
#include "platform/foundation/Date.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace synctest;

namespace {
constexpr int transactionCount = 100000;
constexpr int categoryCount = 40;
constexpr int saveCount = 1000;

QList<Edit> syntheticRows() {
    QList<Edit> rows;
    rows.reserve(transactionCount + categoryCount);
    QStringList categories;
    for (int i = 0; i < categoryCount; ++i) {
        categories.append(QStringLiteral("CAT-%1").arg(i, 4, 10, QLatin1Char('0')));
        rows.append(insertEdit("Category", categories.last(),
                               {{"name", QStringLiteral("Category %1").arg(i)}, {"isDefault", false}}));
    }
    for (int i = 0; i < transactionCount; ++i) {
        const Decimal amount = Decimal(-(i % 50000) - 1).dividedBy(Decimal(100)).value_or(Decimal());
        rows.append(
            insertEdit("Transaction", QStringLiteral("T-%1").arg(i, 7, 10, QLatin1Char('0')),
                       {{"amount", amount.toString()},
                        {"payee", QStringLiteral("Payee %1").arg(i % 997)},
                        {"date", Date::dateWithYear_DL(2020 + i % 6, 1 + i % 12, 1 + i % 28).toDayString()},
                        {"category", categories[i % categoryCount]}}));
    }
    return rows;
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_FolderSync(benchmark::State& state) {
    const QList<Edit> rows = syntheticRows();
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");

        // Plain bulk insert of the same rows into a store without sync.
        Computer plain(dir.filePath("P"), shared);
        plain.start();
        QElapsedTimer timer;
        timer.start();
        if (plain.store->save(rows))
            state.SkipWithError("plain insert failed");
        const double plainInsert = seconds(timer);
        plain.stop();

        Computer a(dir.filePath("A"), shared);
        a.start();
        if (a.store->save(rows))
            state.SkipWithError("insert failed");
        timer.restart();
        if (a.attach())
            state.SkipWithError("attach failed");
        const double attach = seconds(timer);

        Computer b(dir.filePath("B"), shared);
        b.start();
        timer.restart();
        if (b.attach())
            state.SkipWithError("join failed");
        const double join = seconds(timer);
        timer.restart();
        if (b.merge())
            state.SkipWithError("baseline merge failed");
        const double apply = seconds(timer);
        if (b.store->count("Transaction") != transactionCount)
            state.SkipWithError("baseline incomplete");

        timer.restart();
        for (int i = 0; i < saveCount; ++i) {
            if (a.store->update(
                    "Transaction",
                    QStringLiteral("T-%1").arg(i * 97 % transactionCount, 7, 10, QLatin1Char('0')),
                    {{"payee", QStringLiteral("Edited %1").arg(i)}}) ||
                a.merge() || b.merge()) {
                state.SkipWithError("save round failed");
                break;
            }
        }
        const double rounds = seconds(timer);
        if (a.store->dump() != b.store->dump())
            state.SkipWithError("the two stores differ");

        state.counters["plain_insert_s"] = plainInsert;
        state.counters["attach_s"] = attach;
        state.counters["join_attach_s"] = join;
        state.counters["baseline_apply_s"] = apply;
        state.counters["apply_over_plain"] = apply / plainInsert;
        state.counters["save_round_ms"] = rounds * 1000.0 / saveCount;
        std::printf("\n%d transactions: plain insert %.2f s, attach (baseline written) %.2f s, join %.2f s, "
                    "baseline applied %.2f s = %.2fx the plain insert (goal: within 3x); "
                    "%d single-change saves exported and merged: %.2f ms each\n",
                    transactionCount, plainInsert, attach, join, apply, apply / plainInsert, saveCount,
                    rounds * 1000.0 / saveCount);
    }
}
BENCHMARK(BM_FolderSync)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
