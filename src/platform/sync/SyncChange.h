#pragma once

#include "platform/sync/SyncStamp.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A value as one life of a record holds it, with the stamp of the change that wrote it.
struct SyncLifeValue {
    QJsonValue value;
    SyncStamp stamp;
};

// One change of one record, as captured at a save and carried in a change file: the entity, the record's
// global identifier, what happened, and the changed values (attributes and to-one targets by global
// identifier, in the lossless form of SyncSchema). An insert carries every value of the record.
struct SyncChange {
    enum class Operation { Insert, Update, Delete };

    QString entity;
    QString cloudId;
    Operation operation = Operation::Update;
    QJsonObject values;
    SyncStamp stamp; // the register stamp of every value of this change
    // Baselines only: values whose register holds a stamp other than `stamp` (written by a later change).
    QMap<QString, SyncStamp> valueStamps;
    // Updates only: the life of the record the update was made in, named by the stamp of the insert that
    // began it as the writer knew it. A delete ends a life, so an update of a life older than the
    // record's tombstone loses even when its clock is later. Unknown in files written before lives were
    // recorded: such an update counts for whatever life the record has.
    std::optional<SyncStamp> life;
    // Baselines only: values written in a life earlier than the record's (see SyncRegister::valueLives),
    // the life each was written in, and for those the best value the record's own life has, when known.
    QMap<QString, SyncStamp> valueLives;
    QMap<QString, SyncLifeValue> ownLifeValues;

    static QString operationName(Operation operation);
    static std::optional<Operation> operationFromName(const QString& name);
};

// Records named by entity and global identifier, as the engine reports what a merge changed.
struct SyncObjectKey {
    QString entity;
    QString cloudId;
    bool operator==(const SyncObjectKey&) const = default;
    auto operator<=>(const SyncObjectKey&) const = default;
};

inline size_t qHash(const SyncObjectKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.entity, key.cloudId);
}

struct SyncChangedObjects {
    QList<SyncObjectKey> inserted;
    QList<SyncObjectKey> updated;
    QList<SyncObjectKey> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};
