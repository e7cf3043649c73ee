#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncChange.h"
#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QSet>

// Applies other computers' changes to the store through last-writer-wins registers, so that the result
// never depends on the order in which changes arrive:
// - every value (attribute or to-one target) keeps the stamp of the change that wrote it; a change with an
//   older stamp loses, an equal stamp is the same change seen again;
// - a record lives from an insert until a delete stamped after that insert. A delete leaves a tombstone
//   and wins over every update of the life it ended, whatever their clocks (updates name the life they
//   were made in); an insert stamped after the tombstone begins a new life, all its values the insert's
//   (a well-known identifier such as a currency code, added again); a delete older than the record's
//   current life changes nothing but the tombstone;
// - an insert for a record that lives is an update of its values (two computers' seeded records meet);
// - a change of a record of which nothing is known here, made in a life that began before what this
//   computer has applied of the device that began it, is of a record deleted and forgotten by a
//   compaction (changes arrive in causal order, so that life's insert came here, or came in a baseline
//   that no longer held the record): it changes nothing.
// Runs inside the engine's transaction.
class SyncResolver {
public:
    // `applied`: the latest clock reading of each device's changes applied here (see SyncDatabase).
    SyncResolver(SyncStoreConnection& store, SyncDatabase& database,
                 const QMap<QString, HlcTime>* applied = nullptr);

    std::optional<Error> apply(const SyncChange& change);
    // After a compaction's baseline: records alive here in a life the baseline covers (it began before
    // the baseline's clock of its device) that the baseline does not hold were deleted while this
    // computer was away, and their tombstones forgotten since. They go here too.
    std::optional<Error> forgetMissing(const QSet<SyncObjectKey>& held,
                                       const QMap<QString, HlcTime>& covered);
    const SyncChangedObjects& changed() const { return changed_; }
    // What was changed since the last call, which starts afresh (a part of the work was committed).
    SyncChangedObjects takeChanged();
    // The engine's tables on the store's connection reopened between two transactions.
    void useDatabase(SyncDatabase& database) { database_ = &database; }

private:
    std::optional<Error> applyWithEarlierLives(const SyncChange& change);
    std::optional<Error> applyDelete(const SyncChange& change, std::optional<SyncRegister> reg);
    std::optional<Error> write(const SyncChange& change, const QJsonObject& values);
    std::optional<Error> saveRegister(const SyncRegister& reg);
    void noteWritten(const SyncObjectKey& key, bool inserted);
    void noteDeleted(const SyncObjectKey& key);

    bool isForgotten(const SyncStamp& life) const;

    SyncStoreConnection& store_;
    SyncDatabase* database_;
    const QMap<QString, HlcTime>* applied_;
    SyncChangedObjects changed_;
    QSet<QString> inserted_, updated_, deleted_; // "entity\ncloudId"
};
