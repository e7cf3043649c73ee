#pragma once

#include "platform/data/ChangeObserver.h"
#include "platform/data/ChangeSet.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/GroupedSum.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"
#include "platform/data/UndoManager.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class DataModel;
class SqlStatement;
class PersistentStore;
class SqlConnection;

// A scratch pad of records over one store, used on one thread, with its own SQLite connection
// (WAL, busy timeout). Invariants:
// - one object per row (identity map); the context owns its objects;
// - unsaved changes are kept in the records and written into the store for every fetch, count, aggregate
//   and save, so queries see them;
// - save() validates every inserted and updated record (and delete validation on deleted ones), tells
//   the change observer and commits; when it fails, the store file is unchanged and the context keeps
//   its changes; rollback() discards them.
// Locking: a new record's row is reserved in the store at once (a short committed write, in growing
// blocks), so identifiers are final from the start. A query with unsaved changes to see writes them in a
// write transaction that it rolls back when it ends, and a save holds the write lock from its validation to
// its commit: between queries, with changes pending or after a refused save, the context holds no lock, so
// other contexts and the sync engine write meanwhile (their values of keys changed here lose to the
// changes here at the save). Only beginTransaction() keeps the write lock until the save or rollback.
// The main context tells its changes to ChangeFeed::shared(): one change set at each successful save,
// after undo(), redo() and rollback(), and after each mergeChangesFromSave.
class ObjectContext {
public:
    // DLDataErrorDomain: two records of one entity share a cloudID.
    static constexpr int kErrorDuplicateCloudID = 1551;

    struct ValidationFailure {
        ManagedObject* object = nullptr;
        Error error;
    };

    ~ObjectContext();
    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    // The main context (the application's, on the main thread); set by the application and by tests.
    static ObjectContext* mainContext();
    static void setMainContext(ObjectContext* context);

    PersistentStore& store() const { return *store_; }
    const DataModel& model() const;
    // This context's connection, for the store-level code that writes its own tables in the same
    // transaction (the sync journal, migrations). Never used for the entity tables.
    sqlite3* connection() const;

    // Inserting and deleting. `initialValues` (attribute and to-one keys) are set before
    // awakeFromInsert; a record of an entity that gives cloudIDs and has none after both is given a new
    // one, so a cloudID given with it or set there is kept.
    ManagedObject* insertNewObject(const QString& entityName, const QVariantMap& initialValues = {});
    template <class T> T* insertNewObject(const QVariantMap& initialValues = {}) {
        return static_cast<T*>(insertNewObject(QString::fromLatin1(T::kEntityName), initialValues));
    }
    // Takes rows for `count` records of the entity about to be inserted in one write to the store, where
    // inserting them one by one would commit a reservation for every growing block of rows. Rows left
    // unused stay unused. A store that cannot write is an assertion failure, as for an insert.
    void reserveRowsForInserts(const QString& entityName, qint64 count);
    // Deletes the record and follows the delete rules of its relationships.
    void deleteObject(ManagedObject* object);

    // Fetching. A store error is an assertion failure.
    QList<ManagedObject*> executeFetchRequest(const FetchRequest& request);
    template <class T> QList<T*> fetch(const FetchRequest& request) {
        QList<T*> result;
        const QList<ManagedObject*> all = executeFetchRequest(request);
        result.reserve(all.size());
        for (ManagedObject* object : all)
            result.append(static_cast<T*>(object));
        return result;
    }
    qint64 countForFetchRequest(const FetchRequest& request);

    // The values of a few attributes of every record the request finds, read without making records
    // of them, for code that reads many records and changes few. Unsaved changes are seen, as by every
    // fetch. Attribute values are those valueForKey answers; a to-one relationship answers its target's row
    // (qint64), or an invalid value when empty; an unknown or to-many key asserts.
    struct ValueRow {
        qint64 rowID = 0;    // the record's row, as its ObjectID names it
        QVariantList values; // in the order of the keys
    };
    QList<ValueRow> fetchValues(const FetchRequest& request, const QStringList& attributeKeys);
    // The same values handed over one row at a time, for a caller that keeps them in a form of its own:
    // no list of rows is built. `values` is the same list for every row, refilled before each call (move
    // out what is kept, or the whole list). `visit` runs while the query is open and must not use this
    // context.
    void fetchValues(const FetchRequest& request, const QStringList& attributeKeys,
                     const std::function<void(qint64 rowID, QVariantList& values)>& visit);
    // The same values as the store keeps them (see ValueCodec), for a reader of many rows that decodes
    // the few it needs itself, where a QVariant of every value would cost more than reading it: column
    // i + 1 of `stored` holds the value of key i. The same rules as fetchValues.
    void fetchStoredValues(const FetchRequest& request, const QStringList& attributeKeys,
                           const std::function<void(qint64 rowID, const SqlStatement& stored)>& visit);

    // The distinct values of one attribute over the records the predicate finds (every record without
    // one), unsaved changes seen, in no particular order; none (an invalid value) once when some record
    // has none. Through an index on the attribute this reads the index alone, far fewer rows than records
    // when values repeat.
    QVariantList distinctValues(const QString& entityName, const QString& attributeKey,
                                const std::optional<Predicate>& predicate = std::nullopt);

    // Exact aggregates computed by the store (decimal text summed with Decimal, never floating point).
    Decimal sum(const QString& entityName, const QString& keyPath,
                const std::optional<Predicate>& predicate = std::nullopt);
    // Sums grouped by one or more key paths (attributes or to-one relationships, possibly through
    // to-one relationships), in no particular order.
    QList<GroupedSum> sumGroupedBy(const QString& entityName, const QString& keyPath,
                                   const QStringList& groupBy,
                                   const std::optional<Predicate>& predicate = std::nullopt);
    // The largest value of an integer attribute as a 16-bit integer; nothing when there are no records.
    std::optional<qint16> maximum16(const QString& entityName, const QString& keyPath,
                                    const std::optional<Predicate>& predicate = std::nullopt);

    // Identity.
    // The record with this identifier: nothing for a foreign store, an unknown entity, a missing row
    // or a deleted record.
    ManagedObject* existingObject(const ObjectID& id);
    // The record of the entity with this global identity (Currency by code, Global the one record).
    ManagedObject* objectWithCloudID(const QString& entityName, const QString& cloudID);

    // Changes.
    bool hasChanges() const;
    QList<ManagedObject*> insertedObjects() const;
    QList<ManagedObject*> updatedObjects() const;
    QList<ManagedObject*> deletedObjects() const;
    // Every inserted, updated and deleted record that fails validation, with its error.
    QList<ValidationFailure> validatePendingChanges();
    // True on success; otherwise `error` holds one object's error, or a 1560 error listing every
    // failure, and nothing was written to the file.
    bool save(Error* error = nullptr);
    void rollback();
    // Forgets every record, saved as they all must be: the context holds none afterwards, and every
    // pointer to one of them is invalid. They are handed back to be destroyed wherever the caller likes
    // (a context of a large import takes tens of milliseconds to destroy its records).
    std::vector<std::unique_ptr<ManagedObject>> releaseRecords();
    // Opens the write transaction now and keeps it, with the write lock, until the next save() or
    // rollback(), so that what store-level code writes through connection() meanwhile commits with the
    // save and is discarded with rollback() or a failed save. For short work off the main thread (the sync
    // engine's merges); it also spares queries the writing of the pending changes each time.
    bool beginTransaction(Error* error = nullptr);
    // As beginTransaction(), but only when no other connection holds the write lock: else false at once,
    // with `busy` set, so that work that can go on meanwhile does not wait for the lock.
    bool tryBeginTransaction(bool& busy, Error* error = nullptr);
    // Inside the transaction beginTransaction() opened: writes the changes made since into it now,
    // unvalidated, so that the save that ends it has only the rest to write. False when the store
    // refused them (they stay to be written by the save).
    bool writePendingChanges(Error* error = nullptr);

    // Undo and redo of this context's changes; a save after an undo saves the undone state. The main
    // context tells the change feed what they changed (undoManager().undo() itself does not).
    UndoManager& undoManager() { return undo_; }
    void undo();
    void redo();
    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }

    // Several contexts on one store: bring the records this context holds up to date with another
    // context's save. Unsaved changes here win over the other context's values of the same keys.
    void mergeChangesFromSave(const SaveNotification& notification);
    // Reloads one record's values from the store; with `keepChanges` its unsaved values stay.
    void refreshObject(ManagedObject* object, bool keepChanges);

    // Changes applied on behalf of the sync engine are not captured again. Capture is decided as each
    // change is made: what was changed while it was off stays uncaptured even when the same save also
    // holds changes made with it on (a record inserted with it off then travels as an update of those).
    void setChangeCaptureEnabled(bool enabled) { captureEnabled_ = enabled; }
    bool isChangeCaptureEnabled() const { return captureEnabled_; }

    // Store-level writes that belong with every save of this context (an import's journal of what it
    // saved so far): run inside the save's transaction after its records are written and before its
    // commit, with insertedObjects() and updatedObjects() still telling what the save holds. What it
    // writes through connection() commits with the save or goes with a failed one; answering false (with
    // an error) fails the save. None: nothing is run. Also run by a save with nothing to write while a
    // transaction of beginTransaction() is open.
    using CommitHook = std::function<bool(ObjectContext& context, Error* error)>;
    void setCommitHook(CommitHook hook) { commitHook_ = std::move(hook); }

private:
    friend class PersistentStore;
    friend class ManagedObject;
    struct Impl;

    ObjectContext(std::shared_ptr<PersistentStore> store, std::unique_ptr<Impl> impl);
    // Validates, writes and commits; on success `notification` holds what was saved.
    bool commitChanges(SaveNotification& notification, Error* error);
    QList<CapturedChange> capturedChanges();
    ChangeSet mergedChanges(const SaveNotification& notification) const;

    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<Impl> impl_;
    UndoManager undo_;
    bool captureEnabled_ = true;
    CommitHook commitHook_;
};
