// The folder sync engine over the application's own object graph, at the size of a long-used store:
// 100,000 transactions over 20 accounts and 40 categories, one in ten split in two. Computer A fills its
// store with one plain save (sync off: the bulk insert the rest is compared with), then attaches (baseline
// written); computer B joins (baseline read and applied in one merge). Then A makes 1,000 saves of one
// change each; every one is exported by itself and merged on B. The figures are printed with the ratio of
// the baseline apply to the bulk insert (the goal is within 3x): the apply holds the store's write lock
// for its whole transaction, so the main window's saves wait behind it.

#include "bench/support/LargeDatabase.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/PlainSplit.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Date.h"
#include "platform/sync/SyncEngine.h"
#include "store/GraphSyncCapture.h"
#include "store/GraphSyncConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {
constexpr int kTransactions = 100000;
constexpr int kSplitEvery = 10; // one transaction in ten is split in two
constexpr int kSaves = 1000;

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// One computer: its store through the object graph, a main context, and the engine with the driver's
// adapter between them.
class GraphComputer : public SyncEngineDelegate {
public:
    GraphComputer(const QString& home, const QString& shared) : home_(home), shared_(shared) {
        QDir().mkpath(home_);
        QDir().mkpath(shared_);
        Error error;
        store = PersistentStore::open(home_ + QStringLiteral("/Tovalinder.sqlite"), ModelSchema::dataModel(),
                                      &error);
        if (!store)
            qFatal("the store could not be opened: %s", qPrintable(error.localizedDescription));
        context = store->newContext();
        context->undoManager().disableUndoRegistration();

        SyncEngineConfiguration configuration;
        configuration.storePath = store->path();
        configuration.root = shared_;
        configuration.container = QStringLiteral("Tovalinder");
        configuration.stateFolder = home_ + QStringLiteral("/Sync");
        configuration.deviceName = QStringLiteral("bench");
        QDir().mkpath(configuration.stateFolder);
        std::shared_ptr<PersistentStore> opened = store;
        std::shared_ptr<GraphSyncConnection::CommittedChanges> changes = committed;
        configuration.openConnection = [opened, changes](std::shared_ptr<SyncCapture> capture) {
            return std::make_unique<GraphSyncConnection>(opened, changes, std::move(capture));
        };
        engine = std::make_unique<SyncEngine>(configuration, this);
        store->setChangeObserver(std::make_shared<GraphSyncCapture>(engine->capture(), store->model()));
    }
    ~GraphComputer() override {
        if (store)
            store->setChangeObserver(nullptr);
        engine.reset();
        context.reset();
    }

    template <typename Operation> std::optional<Error> run(Operation operation) {
        bool done = false;
        std::optional<Error> outcome;
        operation([&](std::optional<Error> error) {
            outcome = std::move(error);
            done = true;
        });
        QDeadlineTimer deadline(600000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!done)
            qFatal("a sync operation did not complete");
        QCoreApplication::processEvents();
        return outcome;
    }
    std::optional<Error> attach() {
        return run([&](auto done) { engine->attach(done); });
    }
    std::optional<Error> merge() {
        return run([&](auto done) { engine->merge(done); });
    }
    std::optional<Error> exportPending() {
        return run([&](auto done) { engine->processPendingChanges(done); });
    }

    QString canonicalDump() { return GraphSyncConnection(store, nullptr).canonicalDump(); }

    // SyncEngineDelegate: what the driver does, without the views.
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

    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
    std::shared_ptr<GraphSyncConnection::CommittedChanges> committed =
        std::make_shared<GraphSyncConnection::CommittedChanges>();
    std::unique_ptr<SyncEngine> engine;
    int repairs = 0;

private:
    QString home_;
    QString shared_;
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

void BM_FolderSyncOverObjectGraph(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        GraphComputer a(dir.filePath(QStringLiteral("A")), shared);

        QElapsedTimer timer;
        timer.start();
        const QList<Transaction*> transactions = fill(*a.context);
        const double bulkInsert = seconds(timer);

        timer.restart();
        if (auto failure = a.attach()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        const double attach = seconds(timer);

        GraphComputer b(dir.filePath(QStringLiteral("B")), shared);
        timer.restart();
        if (auto failure = b.attach()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        const double join = seconds(timer);
        timer.restart();
        if (auto failure = b.merge()) {
            state.SkipWithError(qPrintable(failure->localizedDescription));
            break;
        }
        const double apply = seconds(timer);
        if (Transaction::countInContext(*b.context) != kTransactions) {
            state.SkipWithError("the baseline was not applied whole");
            break;
        }

        // One change per save: titles, amounts (of unsplit transactions) and categories in turn.
        double saveAndExport = 0, merge = 0;
        bool failed = false;
        for (int i = 0; i < kSaves && !failed; ++i) {
            Transaction* transaction = transactions[(i * 97 + 1) % kTransactions];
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
        if (a.repairs + b.repairs > 0 || a.canonicalDump() != b.canonicalDump()) {
            state.SkipWithError("the two stores differ");
            break;
        }

        state.counters["bulk_insert_s"] = bulkInsert;
        state.counters["attach_s"] = attach;
        state.counters["join_s"] = join;
        state.counters["baseline_apply_s"] = apply;
        state.counters["apply_over_insert"] = apply / bulkInsert;
        state.counters["save_export_ms"] = saveAndExport * 1000.0 / kSaves;
        state.counters["merge_ms"] = merge * 1000.0 / kSaves;
        std::printf(
            "\n%d transactions (%d split) over the object graph:\n"
            "  bulk insert (insert + one save)        %7.2f s\n"
            "  attach, baseline written               %7.2f s\n"
            "  join on a second root                  %7.2f s\n"
            "  baseline read and applied              %7.2f s = %.2fx the bulk insert (goal: within 3x)\n"
            "  %d single-change saves: save + export %7.2f ms each, merge on the other side %.2f ms "
            "each\n",
            kTransactions, kTransactions / kSplitEvery, bulkInsert, attach, join, apply, apply / bulkInsert,
            kSaves, saveAndExport * 1000.0 / kSaves, merge * 1000.0 / kSaves);
    }
}
BENCHMARK(BM_FolderSyncOverObjectGraph)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    largeDatabase(); // planned before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
