#pragma once

#include "platform/data/ChangeSet.h"
#include "platform/data/DataModel.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/RepeatedTexts.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/ValueCodec.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The assertion a context makes when the store fails a query it built itself.
inline constexpr const char* kStoreFailure = "the store could not carry out a fetch";

// The state behind an ObjectContext: its connection, its records by row, the records changed since
// the last save and the ones still to be written into the store.
//
// Unsaved changes live in the records. A query writes them into a write transaction first, so that it
// sees them, and when the outermost query ends the transaction is rolled back and every change queued to
// be written again: the write lock is held only while queries run. A transaction opened by
// ObjectContext::beginTransaction (store-level work, the sync engine's merges) stays open until the save
// or rollback instead.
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
    bool explicitTransaction = false;   // opened by ObjectContext::beginTransaction
    bool reservedInTransaction = false; // rows were reserved inside the open transaction
    int queryDepth = 0;                 // queries running (a query's hooks may run more)

    // Held by everything that reads the store: the outermost one to end gives the write lock back.
    class QueryScope {
    public:
        explicit QueryScope(Impl& impl) : impl_(impl) { ++impl_.queryDepth; }
        ~QueryScope() {
            if (--impl_.queryDepth == 0)
                impl_.endQueries();
        }
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        Impl& impl_;
    };

    // The change feed (the main context only): the records touched since the last post, and the key of
    // every slot of every entity.
    std::vector<ManagedObject*> feedTouched;
    std::vector<QStringList> slotKeys;

    struct EntitySql {
        QString columns; // t0."_pk", t0."cloudID", ...
        QString insert;
        // The insert's statement, from the connection's cache on the first insert (the cache keeps it for
        // the connection's life): an import inserts tens of thousands of records, each of which would
        // otherwise look the long text up again.
        SqlStatement* insertStatement = nullptr;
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
    // One of `identities` (cloudIDs just given to records of `entity`, written into the open
    // transaction) that two records of the entity now share; nothing when each is unique.
    std::optional<QString> duplicateIdentity(const EntityDescription& entity,
                                             const QSet<QString>& identities);
    // Rolls the open transaction back but keeps every change in memory, to be written again.
    void releaseTransactionKeepingChanges();
    void requeueChanges();
    void endTransactionState();
    void endQueries();

    // Reading.
    // A record of the statement's row (the known one when its row is held). The rows of one query pass
    // the same `texts`, so that the text values they repeat are held once.
    ManagedObject* materialize(const EntityDescription& entity, const SqlStatement& statement,
                               RepeatedTexts* texts = nullptr);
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

    // Telling the change feed. A record is noted before its change, with whether it could be seen then.
    bool tracksFeed() const;
    void noteForFeed(ManagedObject* object, bool wasVisible);
    void noteSlotForFeed(ManagedObject* object, int slot);
    ChangeSet takeFeedChanges();
    // Posts what changed since the last post, followed by `merged` (another context's save).
    void postFeed(const ChangeSet& merged = {});
};
