#pragma once

#include "store/CoreDataController.h"
#include "store/GraphSyncCapture.h"
#include "store/GraphSyncConnection.h"

#include "platform/sync/SyncEngine.h"

#include <QObject>
#include <QTimer>

#include <memory>

// The state of the sync driver and its answers to the engine: the engine's object for the store, the
// merge timer, and the flag that a merge request was answered without merging.
class CoreDataController::SyncDriver : public QObject, public SyncEngineDelegate {
public:
    explicit SyncDriver(CoreDataController& controller) : controller_(controller) {}
    ~SyncDriver() override;

    void mergedChangesSaved(const SyncChangedObjects& changed) override;
    bool repairMergedChanges(SyncStoreConnection& reparation, const SyncChangedObjects& changed,
                             const Error& error) override;
    void detachedByForce(const Error& error) override;

    CoreDataController& controller_;
    std::unique_ptr<SyncEngine> engine;
    std::shared_ptr<GraphSyncConnection::CommittedChanges> committed =
        std::make_shared<GraphSyncConnection::CommittedChanges>();
    QString root; // the shared folder the engine was made with
    bool skippedAMerge = false;
    int mergeAgainRetries = 0;
    std::unique_ptr<QTimer> syncTimer;
};
