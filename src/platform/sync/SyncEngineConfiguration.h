#pragma once

#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QString>

#include <functional>
#include <memory>

// What the store controller tells the engine when it adds the store.
struct SyncEngineConfiguration {
    QString storeId = QStringLiteral("MainStore");
    QString storePath; // the store's database file
    int schemaVersion = 2;
    QString root;        // the shared folder the user chose; empty when none is configured
    QString container;   // the container name inside it (a setting)
    QString stateFolder; // in the application's folder, outside the data folder
    QString deviceName;  // shown in devices/<deviceId>.json
    // Opens the engine's own connection to the store; called on the engine's thread. Saves made through
    // it (the repairs of merged data) hand their changes to `capture`, like any other save. Without a
    // capture it opens a connection that only reads (a snapshot for a baseline).
    std::function<std::unique_ptr<SyncStoreConnection>(std::shared_ptr<SyncCapture> capture)> openConnection;

    int maxIncompleteRetries = 5; // merges that may find a needed file incomplete before it is reported
    int64_t maxChangesPerFile = 5000;

    // Compaction: a device that has not written its record for this long no longer holds it back (it
    // joins again from the newest baseline when it comes back).
    qint64 deviceRetirementSeconds = 90ll * 24 * 3600;
    // It runs when at least this many files could go, and the change files among them take at least
    // this share of the largest baseline's size: the folder then stays within a small multiple of the
    // data. Negative: never.
    int compactionMinimumFiles = 100;
    double compactionSizeRatio = 0.5;
    // A baseline whose units are marked is applied in parts, each in a transaction of its own that
    // holds the write lock for a few tens of milliseconds. Tests bound a part by its records too (0:
    // by time alone).
    int maxRecordsPerPart = 0;
    // Called on the engine's thread after steps of its work, so that a test can act or stop the process
    // there: "attach: reading" (capture is on, the baseline is being read, no lock is held), "applying:
    // part committed" (a part of a baseline is in the store, no lock is held), and a compaction's
    // "claimed" (its slot is taken), "written" (its baseline is in place) and "removing" (after each
    // file removed).
    std::function<void(const QString& step)> stepForTesting;

    QString statePath() const { return stateFolder + u'/' + storeId + QStringLiteral(".syncstate.json"); }
};
