#pragma once

// One computer of a sync test over the small test store: the suite's sync computer with the store the
// engine's tests open, and the engine's settings they vary.

#include "SyncTestStore.h"
#include "support/SyncComputer.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <functional>

namespace synctest {

using test::describe;
inline const QString container = test::SyncComputer::container;

class Computer : public test::SyncComputer {
public:
    Computer(QString home, QString shared) : SyncComputer(std::move(home), std::move(shared)) {
        QDir().mkpath(this->home() + QStringLiteral("/Ducatel"));
    }
    ~Computer() override { stop(); }

    void presetDeviceId(const QString& device) { QVERIFY(SyncComputer::presetDeviceId(device)); }

    void start() {
        SyncEngineConfiguration configuration = SyncComputer::configuration();
        configuration.storePath = storePath();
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
        startEngine(configuration);
        store = std::make_unique<TestStore>(path, engine->capture());
    }
    void stop() {
        store.reset();
        engine.reset();
    }

    QString storePath() const { return home() + QStringLiteral("/Ducatel/Ducatel.sqlite"); }

    // What a new database holds before sync is on: the settings record, the currencies, a default category.
    // The default categories' identifiers are new ones, or made from `idPrefix` when given.
    [[nodiscard]] bool seed(const QString& databaseId, const QString& idPrefix = {}) {
        const auto id = [&](const char* name) {
            return idPrefix.isEmpty() ? SyncNames::newUuid() : idPrefix + u'-' + QLatin1String(name);
        };
        QDir().mkpath(home() + QStringLiteral("/Ducatel"));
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

    // The test store repairs what it can.
    bool repairMergedChanges(SyncStoreConnection& reparation, const SyncChangedObjects&,
                             const Error& error) override {
        ++repairCalls;
        if (duringRepair)
            duringRepair();
        return static_cast<TestStore&>(reparation).repair(error);
    }

    std::unique_ptr<TestStore> store;
    std::atomic<int> repairCalls{0};
    std::function<void()> duringRepair;             // runs on the engine's thread, inside the merge
    int64_t maxChangesPerFile = 5000;               // read at start()
    int compactionMinimumFiles = 1;                 // read at start()
    std::function<void(const QString&)> engineStep; // read at start(); runs on the engine's thread
    int maxRecordsPerPart = 0;                      // read at start()
    bool unitsMarked = true;                        // read at start(): false writes as the previous version
    std::shared_ptr<QList<TestStore::Commit>> commits; // read at start(): the engine's commits, when set
};

} // namespace synctest
