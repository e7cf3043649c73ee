// The folder sync engine over the application's own object graph, at the size of a long-used store: the
// generated ten-year database (100,000 transactions over 20 accounts, one in ten split). Computer A fills its
// store with one plain save (sync off: the bulk insert the rest is compared with), then attaches (its
// baseline written) while another thread of the window's keeps saving, each save timed; computer B
// joins (attach, then the merge that reads and applies A's baseline). Then A makes 1,000 saves of one
// change each, every one exported by itself and merged on B, and at last A compacts the folder. Each
// step is printed with its time over the bulk insert and the peak memory of the process during it.

#include "bench/support/LargeDatabase.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/RatioPrinter.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/PlainSplit.h"
#include "model/Transaction.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Date.h"
#include "platform/sync/SyncFolder.h"
#include "store/GraphSyncConnection.h"
#include "support/StoreSyncComputer.h"
#include "support/SyncComputer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {
constexpr int kTransactions = 100000;
constexpr int kSplitEvery = 10; // one transaction in ten is split in two
constexpr int kSaves = 1000;

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

double peakMemoryMiB() {
    return bench::peakResidentMiB();
}
double currentMemoryMiB() {
    return bench::residentMiB();
}
void resetPeakMemory() {
    bench::resetPeakResident();
}
// Memory freed by the process goes back to the system, so that the next step's peak is its own.
void releaseFreedMemory() {
    malloc_trim(0);
}

// One computer of the sync tests, with a main context that takes in what the engine's merges commit,
// as the driver's does (without the views).
class GraphComputer : public test::StoreSyncComputer {
public:
    GraphComputer(const QString& home, const QString& shared, const QString& device)
        : StoreSyncComputer(home, shared) {
        if (!presetDeviceId(device))
            qFatal("the sync state could not be written");
        committed = std::make_shared<GraphSyncConnection::CommittedChanges>();
        operationLimitMs = 600000;
        context = store->newContext();
        context->undoManager().disableUndoRegistration();
        startEngine(-1);
    }
    ~GraphComputer() override {
        store->setChangeObserver(nullptr);
        engine.reset();
        context.reset();
    }

    // A new main context: what the old one held is released.
    void renewContext() {
        context.reset();
        context = store->newContext();
        context->undoManager().disableUndoRegistration();
    }

    // A new engine object, compacting when at least `compactionFiles` files could go (never: -1).
    void startEngine(int compactionFiles, std::function<void(const QString&)> step = {}) {
        SyncEngineConfiguration configuration = StoreSyncComputer::configuration();
        configuration.compactionMinimumFiles = compactionFiles;
        configuration.compactionSizeRatio = 0;
        configuration.stepForTesting = std::move(step);
        StoreSyncComputer::startEngine(configuration);
    }
    std::optional<Error> exportPending() { return processPending(); }
    QString canonicalDump() { return dump(); }

    void mergedChangesSaved(const SyncChangedObjects&) override {
        SaveNotification notification;
        {
            QMutexLocker lock(&committed->mutex);
            notification = committed->notification;
            committed->notification = SaveNotification();
        }
        context->mergeChangesFromSave(notification);
    }
    bool repairMergedChanges(SyncStoreConnection&, const SyncChangedObjects&, const Error& error) override {
        ++repairs;
        std::fprintf(stderr, "unexpected repair: %s\n", qPrintable(error.localizedDescription));
        return false;
    }
    void detachedByForce(const Error& error) override {
        std::fprintf(stderr, "detached by force: %s\n", qPrintable(error.localizedDescription));
    }

    std::unique_ptr<ObjectContext> context;
    int repairs = 0;
};

const bench::LargeDatabase& largeDatabase() {
    static const bench::LargeDatabase plan;
    return plan;
}

// The rows of a long-used store (the generated large database), inserted and saved once.
QList<Transaction*> fill(ObjectContext& context) {
    Error error;
    const std::optional<bench::LargeDatabase::Records> records = largeDatabase().write(context, &error);
    if (!records)
        qFatal("the bulk insert failed: %s", qPrintable(error.localizedDescription));
    return records->transactions;
}

// Saves from a context of its own on another thread, one after another until told to stop: the
// longest one is the longest a save in the window would wait meanwhile.
class SavesMeanwhile {
public:
    explicit SavesMeanwhile(std::shared_ptr<PersistentStore> store) : store_(std::move(store)) {
        thread_ = std::thread([this] { run(); });
    }
    ~SavesMeanwhile() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    double longestMs() const { return longestMs_; }
    int saves() const { return saves_; }
    bool failed() const { return failed_; }

private:
    void run() {
        std::unique_ptr<ObjectContext> context = store_->newContext();
        context->undoManager().disableUndoRegistration();
        FetchRequest request = FetchRequest::forEntity(QString::fromLatin1(Transaction::kEntityName));
        request.fetchLimit = 50;
        const QList<ManagedObject*> some = context->executeFetchRequest(request);
        for (int i = 0; !stop_ && !some.isEmpty(); ++i) {
            static_cast<Transaction*>(some[i % some.size()])->setNotes(QStringLiteral("Meanwhile %1").arg(i));
            QElapsedTimer timer;
            timer.start();
            Error error;
            failed_ = !context->save(&error) || failed_;
            longestMs_ = std::max(longestMs_, double(timer.nsecsElapsed()) / 1e6);
            ++saves_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::shared_ptr<PersistentStore> store_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    double longestMs_ = 0;
    int saves_ = 0;
    bool failed_ = false;
};

void BM_FolderSyncOverObjectGraph(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        GraphComputer a(dir.filePath(QStringLiteral("A")), shared, test::syncDeviceA);

        QElapsedTimer timer;
        resetPeakMemory();
        timer.start();
        QStringList edited; // the transactions the single-change saves edit, by identity
        {
            const QList<Transaction*> filled = fill(*a.context);
            for (int i = 0; i < kSaves; ++i)
                edited.append(filled[(i * 97 + 1) % kTransactions]->cloudID());
        }
        const double bulkInsert = seconds(timer);
        const double bulkInsertPeak = peakMemoryMiB();
        // What the fill holds in memory goes before sync starts: the window would not hold every record.
        a.renewContext();
        releaseFreedMemory();

        resetPeakMemory();
        const double attachStart = currentMemoryMiB();
        timer.restart();
        SavesMeanwhile meanwhile(a.store);
        const std::optional<Error> attached = a.attach();
        meanwhile.stop();
        const double attach = seconds(timer);
        const double attachPeak = peakMemoryMiB();
        if (attached || meanwhile.failed()) {
            state.SkipWithError(attached ? qPrintable(attached->localizedDescription) : "a save failed");
            break;
        }

        GraphComputer b(dir.filePath(QStringLiteral("B")), shared, test::syncDeviceB);
        // Once the join has put its first part in place, a context of the window's keeps saving some of
        // what it applied.
        std::unique_ptr<SavesMeanwhile> duringJoin;
        b.startEngine(-1, [&](const QString& step) {
            if (step == QLatin1String("applying: part committed") && !duringJoin)
                duringJoin = std::make_unique<SavesMeanwhile>(b.store);
        });
        releaseFreedMemory();
        resetPeakMemory();
        const double joinStart = currentMemoryMiB();
        timer.restart();
        if (auto failure = b.attach()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        if (auto failure = b.merge()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        const double join = seconds(timer);
        const double joinPeak = peakMemoryMiB();
        if (duringJoin)
            duringJoin->stop();
        if (!duringJoin || duringJoin->failed()) {
            state.SkipWithError(duringJoin ? "a save during the join failed" : "the join came in one part");
            break;
        }
        b.startEngine(-1);
        if (Transaction::countInContext(*b.context) != kTransactions) {
            state.SkipWithError("the baseline was not applied whole");
            break;
        }

        // One change per save: titles, amounts (of unsplit transactions) and categories in turn.
        double saveAndExport = 0, merge = 0;
        bool failed = false;
        for (int i = 0; i < kSaves && !failed; ++i) {
            auto* transaction = static_cast<Transaction*>(
                a.context->objectWithCloudID(QString::fromLatin1(Transaction::kEntityName), edited[i]));
            timer.restart();
            switch (i % 3) {
            case 0:
                transaction->setTitle(QStringLiteral("Edited %1").arg(i));
                break;
            case 1:
                if (transaction->splitSet() == nullptr) {
                    transaction->setAmount(transaction->amount() + Decimal(1));
                    break;
                }
                [[fallthrough]];
            default:
                transaction->setNotes(QStringLiteral("Note %1").arg(i));
                break;
            }
            Error error;
            failed = !a.context->save(&error) || a.exportPending().has_value();
            saveAndExport += seconds(timer);
            timer.restart();
            failed = failed || b.merge().has_value();
            merge += seconds(timer);
        }
        if (failed) {
            state.SkipWithError("a save round failed");
            break;
        }

        // A folds the folder: every file B holds goes into a new baseline.
        const SyncFolder folder(shared, QStringLiteral("Tovalinder"), QStringLiteral("MainStore"));
        const qsizetype filesBefore = folder.changeSequences(test::syncDeviceA).size() +
                                      folder.changeSequences(test::syncDeviceB).size();
        a.startEngine(1);
        releaseFreedMemory();
        resetPeakMemory();
        const double compactionStart = currentMemoryMiB();
        timer.restart();
        if (auto failure = a.merge()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        const double compaction = seconds(timer);
        const double compactionPeak = peakMemoryMiB();
        const qsizetype filesAfter = folder.changeSequences(test::syncDeviceA).size() +
                                     folder.changeSequences(test::syncDeviceB).size();
        if (filesAfter >= filesBefore) {
            state.SkipWithError("the compaction removed nothing");
            break;
        }
        if (a.repairs + b.repairs > 0 || a.canonicalDump() != b.canonicalDump()) {
            state.SkipWithError("the two stores differ");
            break;
        }

        state.counters["bulk_insert_s"] = bulkInsert;
        state.counters["attach_s"] = attach;
        state.counters["join_s"] = join;
        state.counters["compaction_s"] = compaction;
        state.counters["longest_save_during_attach_ms"] = meanwhile.longestMs();
        state.counters["longest_save_during_join_ms"] = duringJoin->longestMs();
        state.counters["join_over_insert"] = join / bulkInsert;
        state.counters["save_export_ms"] = saveAndExport * 1000.0 / kSaves;
        state.counters["merge_ms"] = merge * 1000.0 / kSaves;
        state.counters["sync_peak_MiB"] = std::max({attachPeak, joinPeak, compactionPeak});
        // Both computers live in this one process: each step's peak is shown with what the process held
        // when the step began (the other computer's memory among it), and beside the goal.
        constexpr double kPeakGoalMiB = 300;
        const auto memory = [&](double peak, double start) {
            return QStringLiteral("%1 MiB  %2x of %3 MiB (at start %4 MiB)")
                .arg(peak, 6, 'f', 0)
                .arg(peak / kPeakGoalMiB, 4, 'f', 2)
                .arg(kPeakGoalMiB, 0, 'f', 0)
                .arg(start, 4, 'f', 0)
                .toStdString();
        };
        std::printf(
            "\n%d transactions (%d split) over the object graph:    time  / bulk insert   peak memory / "
            "goal\n"
            "  bulk insert (insert + one save; the floor)   %7.2f s                %6.0f MiB\n"
            "  attach, baseline written                     %7.2f s  %5.2fx        %s\n"
            "    %d saves meanwhile on another context: the longest took %.1f ms (goal: at most 100 ms)\n"
            "  join on a second root: attach, first merge   %7.2f s  %5.2fx        %s\n"
            "    (goal: within 3x the bulk insert)\n"
            "    %d saves meanwhile on another context: the longest took %.1f ms (goal: at most 100 ms)\n"
            "  %d single-change saves: save + export %.2f ms each, merge on the other side %.2f ms each\n"
            "  compaction of %lld change files              %7.2f s  %5.2fx        %s\n",
            kTransactions, kTransactions / kSplitEvery, bulkInsert, bulkInsertPeak, attach,
            attach / bulkInsert, memory(attachPeak, attachStart).c_str(), meanwhile.saves(),
            meanwhile.longestMs(), join, join / bulkInsert, memory(joinPeak, joinStart).c_str(),
            duringJoin->saves(), duringJoin->longestMs(), kSaves, saveAndExport * 1000.0 / kSaves,
            merge * 1000.0 / kSaves, qlonglong(filesBefore - filesAfter), compaction, compaction / bulkInsert,
            memory(compactionPeak, compactionStart).c_str());
    }
}
BENCHMARK(BM_FolderSyncOverObjectGraph)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    largeDatabase(); // planned before any timing
    // The benchmark prints its own figures.
    return bench::runBenchmarks(argc, argv, "Folder sync over the object graph", {});
}
