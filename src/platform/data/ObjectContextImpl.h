#pragma once

#include "platform/data/DataModel.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/ValueCodec.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The state behind an ObjectContext: its connection, its records by row, the records changed since
// the last save and the ones still to be written into the open transaction.
struct ObjectContext::Impl {
    Impl(std::unique_ptr<SqlConnection> connection, const DataModel& dataModel, QString storeIdentifier);

    std::unique_ptr<SqlConnection> db;
    const DataModel& model;
    QString storeId;
    ObjectContext* owner = nullptr;

    std::vector<QHash<qint64, ManagedObject*>> identity;  // live records by entity and row
    std::vector<QHash<qint64, ManagedObject*>> graveyard; // deleted since the last save
    std::vector<std::unique_ptr<ManagedObject>> owned;
    std::vector<ManagedObject*> changed;    // inserted, updated or deleted since the last save
    std::vector<ManagedObject*> writeQueue; // to be written into the open transaction
    std::vector<ManagedObject*> awakeQueue; // loaded, awakeFromFetch still to come
    std::vector<qint64> nextRow;      // per entity: the next reserved row to hand out; 0 = none reserved
    std::vector<qint64> reservedUpTo; // per entity: the last reserved row
    std::vector<qint64> reserveBlock; // per entity: how many rows the next reservation takes
    bool inTransaction = false;
    bool reservedInTransaction = false; // rows were reserved inside the open transaction

    struct EntitySql {
        QString columns; // t0."_pk", t0."cloudID", ...
        QString insert;
        QString remove;
        QString selectByRow;
        // The query objectWithCloudID runs: compiled once, on first use, from the same fetch request
        // it would otherwise compile on every call. It binds the identity (`identityBound`) or nothing
        // (a single record).
        QString selectByIdentity;
        bool identityBound = false;
        const AttributeDescription* identityAttribute = nullptr;
    };
    std::vector<EntitySql> sql;

    // Transactions and writing.
    bool beginTransaction(Error* error);
    bool flush(Error* error);
    void flushOrAssert();
    bool writeObject(ManagedObject* object, Error* error);
    static void bindSlot(SqlStatement& statement, int index, const ManagedObject& object, int slot);
    qint64 allocateRow(const EntityDescription& entity);
    bool writeSequence(const EntityDescription& entity, qint64 last);
    bool reserveRows(const EntityDescription& entity, qint64 atLeast, qint64 count);
    // Rolls the open transaction back but keeps every change in memory, to be written again.
    void releaseTransactionKeepingChanges();
    void requeueChanges();
    void endTransactionState();

    // Reading.
    ManagedObject* materialize(const EntityDescription& entity, const SqlStatement& statement);
    void wakeFetched(); // awakeFromFetch for the records loaded since
    ManagedObject* loadRow(const EntityDescription& entity, qint64 row);
    ManagedObject* objectForRow(int entityIndex, qint64 row);
    bool readValues(ManagedObject* object, bool keepChanges); // false when the row is gone
    QList<ManagedObject*> fetchWhere(const EntityDescription& entity, const QString& whereSql,
                                     const QList<ValueCodec::Stored>& bindings);

    // Changing.
    void noteChanged(ManagedObject* object);
    void queueWrite(ManagedObject* object);
    void setSlot(ManagedObject* object, int slot, const QVariant& value);
    void setToOne(ManagedObject* object, const RelationshipDescription& relationship, ManagedObject* target);
    void removeWithoutRules(ManagedObject* object);
    void resurrect(ManagedObject* object);
};
