#pragma once

#include "platform/sync/SyncStoreConnection.h"

#include <QtGlobal>

// A transaction of the store's connection that rolls back unless committed.
class SyncTransaction {
public:
    // Work that writes much (a baseline's stamps, a baseline applied) holds the write lock for a few tens
    // of milliseconds at a time, its commit included, then lets a save that waits for the lock go first:
    // such a save waits for one part at most.
    static constexpr qint64 holdMs = 40;

    explicit SyncTransaction(SyncStoreConnection& store);
    ~SyncTransaction();
    SyncTransaction(const SyncTransaction&) = delete;
    SyncTransaction& operator=(const SyncTransaction&) = delete;

    bool began() const { return began_; }
    bool commit();
    void rollback();

private:
    SyncStoreConnection& store_;
    bool began_ = false;
    bool done_ = false;
};
