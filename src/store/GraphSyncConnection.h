#pragma once

#include "platform/data/SaveNotification.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QHash>
#include <QMutex>

#include <memory>
#include <vector>

class DataModel;
class ManagedObject;
class ObjectContext;
class PersistentStore;

// The engine's own connection to the store: a context of its own, used on the engine's thread, whose
// write transaction is the engine's. Changes from other computers are applied to its records without
// being captured again; the repairs made after them are captured, so that they travel to the other
// computers.
class GraphSyncConnection : public SyncStoreConnection {
public:
    // What the last committed merge changed, by record identifier, for the main context to take in.
    struct CommittedChanges {
        QMutex mutex;
        SaveNotification notification;
    };

    // `committed` and `capture` may be null for a connection that only reads (a dump).
    GraphSyncConnection(std::shared_ptr<PersistentStore> store, std::shared_ptr<CommittedChanges> committed,
                        std::shared_ptr<SyncCapture> capture = nullptr);
    ~GraphSyncConnection() override;

    bool isOpen() const { return context_ != nullptr; }
    ObjectContext& context() { return *context_; }

    sqlite3* database() override;
    const SyncSchema& schema() const override { return schema_; }
    bool forEachObject(const ObjectVisitor& visit) override;
    bool forEachObjectOf(const QString& entity, const UnitVisitor& visit) override;
    bool marksUnits() const override;
    bool exists(const QString& entity, const QString& cloudId) override;
    std::optional<QJsonValue> valueOf(const QString& entity, const QString& cloudId,
                                      const QString& key) override;
    std::optional<Error> applyValues(const QString& entity, const QString& cloudId, const QJsonObject& values,
                                     bool* inserted) override;
    std::optional<Error> applyDelete(const QString& entity, const QString& cloudId,
                                     QList<SyncObjectKey>* alsoDeleted) override;
    std::optional<Error> validate(const SyncChangedObjects& changed) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    void rollbackTransaction() override;
    void discardCachedState() override;
    void releaseRecords() override;
    void letWaitingWritersGo() override;

    // Records the merge did not change whose validity follows from records it did: the targets of the
    // changed records' to-one relationships, before and after the change, and theirs in turn (a transaction
    // whose split set gained a split must still add up). Validated with the changed ones, and offered to the
    // repair.
    QList<ManagedObject*> ownersOfChangedRecords();

private:
    QJsonObject valuesOf(ManagedObject* object) const;
    ManagedObject* find(const QString& entity, const QString& cloudId);

    void takeInOtherSaves();
    void useLargePageCache(bool large);
    std::optional<Error> journalCascadedDeletes();

    struct OtherSaves {
        QMutex mutex;
        const ObjectContext* own = nullptr; // the context whose saves are this connection's own
        QList<SaveNotification> pending;
    };
    std::shared_ptr<PersistentStore> store_;
    std::shared_ptr<CommittedChanges> committed_;
    std::shared_ptr<SyncCapture> capture_;
    // Records the delete rules removed along with a deleted record from another computer, this merge.
    QList<ManagedObject*> cascaded_;
    std::shared_ptr<OtherSaves> otherSaves_ = std::make_shared<OtherSaves>();
    quint64 listenerToken_ = 0;
    std::unique_ptr<ObjectContext> context_;
    // What changed records pointed to before the merge changed or deleted them: their validity follows
    // from those records too (a split moved out of a set changes its transaction's sum).
    QList<ManagedObject*> formerTargets_;
    SyncSchema schema_;
    bool hasUnits_ = false;
    // Per entity of the model (by its index): where each travelling value is in its records, looked up
    // once, so that writing a baseline reads values by position rather than by name.
    struct ValueLayout {
        struct Attribute {
            QString name;
            SyncAttributeType type;
            int index; // in the entity's attributes
        };
        struct ToOne {
            QString name;
            int index; // in the entity's relationships
        };
        bool travels = false;
        QList<Attribute> attributes;
        QList<ToOne> toOne;
    };
    std::vector<ValueLayout> layouts_;
    class TargetIdentities;
    static QStringList rawKeys(const ValueLayout& layout);
    static QJsonObject rawValues(const ValueLayout& layout, const QVariantList& row,
                                 const QStringList& targetEntities, TargetIdentities& targets);
    Error lastError_;
    // The records found or made by global identity during the running transaction, by entity.
    QHash<QString, QHash<QString, ManagedObject*>> known_;
    // The connection's page cache size outside a merge (SQLite's form: negative is KiB).
    qint64 ordinaryCacheSize_ = -2000;
};
