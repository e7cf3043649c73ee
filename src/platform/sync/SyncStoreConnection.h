#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncChange.h"
#include "platform/sync/SyncSchema.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// What the engine needs of the store, on the engine's own thread and its own SQLite connection: the
// object graph provides it (a context of its own over the store). Everything here runs inside the
// transaction the engine opens on `database()`.
class SyncStoreConnection {
public:
    virtual ~SyncStoreConnection() = default;

    virtual sqlite3* database() = 0;
    virtual const SyncSchema& schema() const = 0;

    using ObjectVisitor =
        std::function<void(const QString& entity, const QString& cloudId, const QJsonObject& values)>;
    // Every record of the store with all its values in the lossless form.
    virtual bool forEachObject(const ObjectVisitor&) = 0;
    // Every record of one entity, for a baseline, which is written entity by entity in rank order.
    // `continuesUnit` on a visit: the record belongs with the one before it (a transaction's split set
    // and splits follow the transaction), so that a reader may apply a baseline in parts between units.
    using UnitVisitor = std::function<void(const QString& entity, const QString& cloudId,
                                           const QJsonObject& values, bool continuesUnit)>;
    virtual bool forEachObjectOf(const QString& entity, const UnitVisitor& visit) {
        return forEachObject([&](const QString& found, const QString& cloudId, const QJsonObject& values) {
            if (found == entity)
                visit(found, cloudId, values, false);
        });
    }
    // True when forEachObjectOf marks units: every record visited with `continuesUnit` false begins a
    // unit that no later visit of another entity adds to.
    virtual bool marksUnits() const { return false; }
    virtual bool exists(const QString& entity, const QString& cloudId) = 0;
    // One value of a record as it stands, in the lossless form; nothing for a record that is not here.
    virtual std::optional<QJsonValue> valueOf(const QString& entity, const QString& cloudId,
                                              const QString& key) = 0;

    // Changes that come from other computers: applied without being captured again. applyValues makes
    // the record when it is absent (and says so); applyDelete follows the data model's delete rules and
    // names the records its cascades deleted too.
    virtual std::optional<Error> applyValues(const QString& entity, const QString& cloudId,
                                             const QJsonObject& values, bool* inserted) = 0;
    virtual std::optional<Error> applyDelete(const QString& entity, const QString& cloudId,
                                             QList<SyncObjectKey>* alsoDeleted) = 0;

    // The data model's own validation of the merged records, as a save of the main context would run it
    // (delete validation for the deleted ones; uniqueness checks see the whole store). Nothing on success.
    virtual std::optional<Error> validate(const SyncChangedObjects& changed) = 0;

    // The engine's write transaction: immediate, so that the main context's saves wait for it rather
    // than fail. A connection whose object graph keeps records in memory commits them here.
    virtual bool beginTransaction() {
        return sqlite3_exec(database(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    virtual bool commitTransaction() {
        return sqlite3_exec(database(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    virtual void rollbackTransaction() { sqlite3_exec(database(), "ROLLBACK", nullptr, nullptr, nullptr); }

    // Outside a transaction: whether a commit is on the disk when it returns (durable) or only once the
    // log is next written back into the store: then a crash of the computer may take the latest commits
    // back, whole, and never leaves half of one (an application crash loses nothing either way).
    virtual bool setDurableCommits(bool durable) {
        return sqlite3_exec(database(), durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Between two of the engine's transactions, without the write lock: lets a save that waits for the
    // lock take it first. A connection that cannot tell whether one waits pauses long enough for
    // SQLite's own busy handler, whose waits grow to some tens of milliseconds, to find the lock free.
    virtual void letWaitingWritersGo() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

    // Drops whatever the connection holds in memory after the engine rolled its transaction back.
    virtual void discardCachedState() {}
    // Between two transactions, with nothing pending: lets go of the records held in memory, so that
    // what a long apply holds is bounded by its parts. It may reopen the connection: database() can
    // answer another handle afterwards, and what was prepared on the old one must be gone before.
    virtual void releaseRecords() {}

    // A read transaction: what is read until it ends is the store as it was when it began, while other
    // connections write.
    virtual bool beginReading() {
        return sqlite3_exec(database(), "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    }
    virtual void endReading() { sqlite3_exec(database(), "COMMIT", nullptr, nullptr, nullptr); }
};

// The engine's caller (the store controller's sync driver).
class SyncEngineDelegate {
public:
    virtual ~SyncEngineDelegate() = default;
    // Main thread: merged changes are committed; the main context refreshes these records.
    virtual void mergedChangesSaved(const SyncChangedObjects& changed) = 0;
    // Engine thread, answered at once: merged data failed validation. Repair it through `reparation`
    // (the merged state; changes made there are captured like any save). Answer true to have the
    // repaired state validated again and committed.
    virtual bool repairMergedChanges(SyncStoreConnection& reparation, const SyncChangedObjects& changed,
                                     const Error& error) = 0;
    // Main thread: sync was switched off because the cloud copy is gone or not ours any more.
    virtual void detachedByForce(const Error& error) = 0;
};
