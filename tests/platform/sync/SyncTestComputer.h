#pragma once

// One computer of a sync test: its own application folder with the store and the engine's state, a
// replica of the shared folder, the engine, and the driver's side of the callbacks.

#include "SyncTestStore.h"
#include "platform/sync/SyncEngine.h"
#include "platform/sync/SyncState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

namespace synctest {

inline const QString container = QStringLiteral("Tovalinder");

class Computer : public SyncEngineDelegate {
public:
    Computer(QString home, QString shared) : home_(std::move(home)), shared_(std::move(shared)) {
        QDir().mkpath(home_ + QStringLiteral("/Ducatel"));
        if (!shared_.isEmpty())
            QDir().mkpath(shared_);
    }
    ~Computer() override { stop(); }

    // The device identifier this computer will register under (the lowest active one compacts).
    void presetDeviceId(const QString& device) {
        QDir().mkpath(home_ + QStringLiteral("/SyncState"));
        SyncState state;
        state.deviceId = device;
        QVERIFY(!state.save(home_ + QStringLiteral("/SyncState/MainStore.syncstate.json")));
    }

    void start() {
        SyncEngineConfiguration configuration;
        configuration.storePath = storePath();
        configuration.root = shared_;
        configuration.container = container;
        configuration.stateFolder = home_ + QStringLiteral("/SyncState");
        configuration.deviceName = QStringLiteral("test");
        configuration.maxChangesPerFile = maxChangesPerFile;
        // Compaction whenever a file could go, so that every test runs through it.
        configuration.compactionMinimumFiles = compactionMinimumFiles;
        configuration.compactionSizeRatio = 0;
        configuration.stepForTesting = engineStep;
        configuration.maxRecordsPerPart = maxRecordsPerPart;
        const QString path = storePath();
        const bool units = unitsMarked;
        std::shared_ptr<QList<TestStore::Commit>> log = commits;
        configuration.openConnection = [path, units, log](std::shared_ptr<SyncCapture> capture) {
            auto store = std::make_unique<TestStore>(path, std::move(capture));
            store->unitsMarked = units;
            store->commits = log;
            return store;
        };
        engine = std::make_unique<SyncEngine>(configuration, this);
        store = std::make_unique<TestStore>(path, engine->capture());
    }
    void stop() {
        store.reset();
        engine.reset();
    }

    QString storePath() const { return home_ + QStringLiteral("/Ducatel/Ducatel.sqlite"); }
    QString home() const { return home_; }
    QString shared() const { return shared_; }

    // What a new database holds before sync is on: the settings record, the currencies, a default category.
    // The default categories' identifiers are new ones, or made from `idPrefix` when given.
    [[nodiscard]] bool seed(const QString& databaseId, const QString& idPrefix = {}) {
        const auto id = [&](const char* name) {
            return idPrefix.isEmpty() ? SyncNames::newUuid() : idPrefix + u'-' + QLatin1String(name);
        };
        QDir().mkpath(home_ + QStringLiteral("/Ducatel"));
        return !store->save(
            {insertEdit("Global", "Global", {{"databaseID", databaseId}, {"settings", QJsonObject{}}}),
             insertEdit("Currency", "EUR", {{"code", "EUR"}, {"rate", "1"}}),
             insertEdit("Currency", "USD", {{"code", "USD"}, {"rate", "1.1"}}),
             insertEdit("Category", id("FOOD"), {{"name", "Food"}, {"isDefault", true}}),
             insertEdit("Category", id("RENT"), {{"name", "Rent"}, {"isDefault", true}})});
    }

    // Before joining a cloud copy that holds data, default categories never used go.
    [[nodiscard]] bool deleteUnusedDefaultCategories() {
        QList<Edit> edits;
        for (const auto& [id, values] : store->objects("Category")) {
            bool used = false;
            for (const auto& [transactionId, transaction] : store->objects("Transaction"))
                used = used || transaction.value("category").toString() == id;
            if (values.value("isDefault").toBool() && !used)
                edits.append(deleteEdit("Category", id));
        }
        return !store->save(edits);
    }

    template <typename Operation> std::optional<Error> run(Operation operation) {
        bool done = false;
        std::optional<Error> outcome;
        operation([&](std::optional<Error> error) {
            outcome = std::move(error);
            done = true;
        });
        QDeadlineTimer deadline(120000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        if (!done)
            qFatal("a sync operation did not complete");
        QCoreApplication::processEvents(); // callbacks queued before the completion
        return outcome;
    }

    std::optional<Error> attach() {
        return run([&](auto done) { engine->attach(done); });
    }
    std::optional<Error> detach() {
        return run([&](auto done) { engine->detach(done); });
    }
    std::optional<Error> merge() {
        return run([&](auto done) { engine->merge(done); });
    }
    std::optional<Error> processPending() {
        return run([&](auto done) { engine->processPendingChanges(done); });
    }

    // SyncEngineDelegate
    void mergedChangesSaved(const SyncChangedObjects& changed) override { saved.append(changed); }
    bool repairMergedChanges(SyncStoreConnection& reparation, const SyncChangedObjects&,
                             const Error& error) override {
        ++repairCalls;
        if (duringRepair)
            duringRepair();
        return static_cast<TestStore&>(reparation).repair(error);
    }
    void detachedByForce(const Error& error) override { forced.append(error); }

    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<TestStore> store;
    QList<SyncChangedObjects> saved;
    QList<Error> forced;
    std::atomic<int> repairCalls{0};
    std::function<void()> duringRepair;             // runs on the engine's thread, inside the merge
    int64_t maxChangesPerFile = 5000;               // read at start()
    int compactionMinimumFiles = 1;                 // read at start()
    std::function<void(const QString&)> engineStep; // read at start(); runs on the engine's thread
    int maxRecordsPerPart = 0;                      // read at start()
    bool unitsMarked = true;                        // read at start(): false writes as the previous version
    std::shared_ptr<QList<TestStore::Commit>> commits; // read at start(): the engine's commits, when set

private:
    QString home_;
    QString shared_;
};

inline QString describe(const std::optional<Error>& error) {
    return error ? QStringLiteral("%1 %2: %3")
                       .arg(error->domain)
                       .arg(error->code)
                       .arg(error->localizedDescription)
                 : QStringLiteral("no error");
}

} // namespace synctest
