#pragma once

#include "platform/sync/ChangeFile.h"
#include "platform/sync/SyncCallbacks.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncEngineConfiguration.h"
#include "platform/sync/SyncPlan.h"

#include <atomic>
#include <memory>
#include <optional>

// Applies the files a merge planned, in the plan's order, through the registers (SyncResolver): all of
// them in one transaction, but for a baseline whose units are marked, which applies in parts. Runs the
// data model's validation and the driver's repair on what was applied, and commits only valid data.
class SyncMerge {
public:
    // One file of the plan, read and checked.
    struct File : SyncPlan::File {
        ChangeFileReading reading;
        QString scratch;                // a large file's checked copy, read again as it is applied
        ChangeFileExpectation expected; // what the file was checked against
    };

    // `database`: the engine's tables on `connection`, made anew when the records held are released.
    SyncMerge(const SyncEngineConfiguration& configuration, SyncStoreConnection& connection,
              std::unique_ptr<SyncDatabase>& database, SyncCapture& capture, const SyncCallbacks& callbacks,
              const std::atomic<bool>* cancelRequested);

    // `changed`: what was committed, even when a later part failed. The records the connection held
    // are released afterwards, whatever the outcome.
    std::optional<Error> apply(const QList<File>& files, SyncChangedObjects* changed);

    // Inserts go first, targets before the records that point to them; see the definition.
    static void putTargetsFirst(QList<SyncChange>& changes, const SyncSchema& schema);

private:
    std::optional<Error> applyFiles(const QList<File>& files, SyncChangedObjects* changed);
    void releaseRecords();
    bool cancelled() const { return cancelRequested_ && cancelRequested_->load(); }

    const SyncEngineConfiguration& configuration_;
    SyncStoreConnection* connection_;
    std::unique_ptr<SyncDatabase>& database_;
    SyncCapture* capture_;
    const SyncCallbacks& callbacks_;
    const std::atomic<bool>* cancelRequested_;
};
