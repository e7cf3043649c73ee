#pragma once

#include "platform/sync/ChangeFile.h"
#include "platform/sync/SyncCallbacks.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncEngineConfiguration.h"
#include "platform/sync/SyncFolder.h"
#include "platform/sync/SyncMerge.h"
#include "platform/sync/SyncState.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The engine's work, done synchronously on the engine's thread (SyncEngine queues it there). Owns the
// engine's own connection to the store and its state file.
class SyncWorker {
public:
    using Callbacks = SyncCallbacks;

    SyncWorker(SyncEngineConfiguration configuration, SyncState state, std::shared_ptr<SyncCapture> capture,
               Callbacks callbacks, std::atomic<bool>* cancelRequested);
    ~SyncWorker();

    std::optional<Error> attach();
    std::optional<Error> detach();
    std::optional<Error> merge();
    std::optional<Error> exportPending();

    const SyncState& state() const { return state_; }

private:
    // The plan (see SyncPlan) with the bodies of its files read and checked.
    struct Plan {
        QList<SyncMerge::File> ready;
        std::optional<Error> problem; // the first file that could not be used
        bool incomplete = false;
        std::optional<Error> forcedDetach;
        QStringList scratches; // the private copies of the files checked, removed with the merge
    };

    std::optional<Error> attachNow();
    // The attach's baseline, read from a snapshot of the store and written to `path`; `stamped`: the
    // registers it gives new stamps (the first attach, and what changed while sync was off). False when
    // the store could not be read; `written`: the failure to write the file.
    bool writeAttachBaseline(SyncStoreConnection& reader, const QString& path, const ChangeFileHeader& header,
                             const SyncStamp& unstamped, const SyncStamp& now, QList<SyncRegister>* stamped,
                             std::optional<Error>* written);
    // Every record of `source` with the stamps `registerOf` gives it, after the tombstones, streamed to
    // the file. `read` false: the store could not be read.
    std::optional<Error> writeBaseline(
        SyncStoreConnection& source, const QString& path, const ChangeFileHeader& header,
        const QList<SyncChange>& tombstones,
        const std::function<SyncRegister(const QString&, const QString&, const QJsonObject&)>& registerOf,
        bool* read);
    std::optional<Error> saveStamps(const QList<SyncRegister>& stamped, const SyncStamp& now);
    std::optional<Error> openConnection();
    std::optional<Error> forcedDetachReason(const SyncFolder& folder);
    // The folder's files past what the store applied, with their headers as read now.
    SyncPlan::Input planInput(const SyncFolder& folder);
    // A body found unusable stops its device there, as a bad header would: the plan is made again,
    // knowing it.
    Plan plan(const SyncFolder& folder);
    std::optional<Error> detachByForce(const Error& reason);
    std::optional<Error> saveState();
    std::optional<Error> publishProgress(const SyncFolder& folder);
    std::optional<Error> compactIfDue(const SyncFolder& folder);
    std::optional<Error> writeCompaction(const SyncFolder& folder, int64_t sequence,
                                         const QMap<QString, HlcTime>& settled);
    std::optional<Error> fillOwnGaps(const SyncFolder& folder);
    ChangeFileHeader ownHeader(int64_t sequence, ChangeFileHeader::Kind kind);
    QString scratchPath(const QString& device, int64_t sequence) const;
    int64_t highestOwnSequence();
    ChangeFileExpectation expectation(const QString& device, int64_t sequence,
                                      ChangeFileHeader::Kind kind) const;
    bool cancelled() const { return cancelRequested_ && cancelRequested_->load(); }
    SyncFolder folder() const;

    SyncEngineConfiguration configuration_;
    SyncState state_;
    std::optional<SyncState> savedState_; // as last written to the state file
    std::shared_ptr<SyncCapture> capture_;
    Callbacks callbacks_;
    std::atomic<bool>* cancelRequested_;
    std::unique_ptr<SyncStoreConnection> connection_;
    std::unique_ptr<SyncDatabase> database_;
};
