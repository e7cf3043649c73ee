#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncEngineConfiguration.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SyncWorker;

// The folder sync engine for one store: log replication through a folder that the user's own file-sync
// service keeps in step between computers. The live database never goes there; each computer writes
// immutable change files of its own and applies the others' in causal order (see SyncWorker).
//
// Made on the main thread for one store; every operation is asynchronous, runs on the engine's own
// thread with its own connection to the store, one at a time in the order asked, and completes on the
// main thread with an error or none. Only record identities (entity and global identifier) come back.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<Error>)>;

    SyncEngine(SyncEngineConfiguration configuration, SyncEngineDelegate* delegate,
               QObject* parent = nullptr);
    ~SyncEngine() override; // dismantles: waits for the running operation, then stops the thread

    // The store's saves hand their changes to this (see SyncCapture); it is active exactly while attached.
    std::shared_ptr<SyncCapture> capture() const { return capture_; }

    bool isAttached() const { return attached_.load(); }
    bool isAttaching() const { return attaching_.load(); }
    bool isDetaching() const { return detaching_.load(); }
    bool isMerging() const { return merging_.load(); }
    double progress() const { return progress_.load(); }

    void attach(Completion completion);
    void detach(Completion completion);
    void merge(Completion completion);
    void cancelMerge(Completion completion);
    void processPendingChanges(Completion completion);
    void listStoreIdentifiers(std::function<void(QStringList, std::optional<Error>)> completion);
    void removeStore(const QString& storeId, Completion completion);

signals:
    void mergingChanged(bool merging);
    void progressChanged(double fraction);

private:
    void enqueue(std::function<std::optional<Error>()> work, Completion completion);
    void onMainThread(std::function<void()> work);
    void setMerging(bool merging);
    std::optional<Error> runKeepingState(std::optional<Error> (SyncWorker::*operation)());

    SyncEngineConfiguration configuration_;
    SyncEngineDelegate* delegate_;
    std::shared_ptr<SyncCapture> capture_;
    std::atomic<bool> attached_{false}, attaching_{false}, detaching_{false}, merging_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<double> progress_{0.0};
    std::atomic<bool> dismantled_{false};
    std::atomic<bool> released_{false}; // the worker is gone; later work completes with 101
    QThread thread_;
    QObject* threadContext_ = nullptr; // lives on thread_; work is queued to it
    std::unique_ptr<SyncWorker> worker_;
    std::optional<Error> loadError_;
};
