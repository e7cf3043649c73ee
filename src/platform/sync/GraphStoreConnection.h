#pragma once

#include "platform/sync/SyncStoreConnection.h"

#include <memory>

class ManagedObject;
class ObjectContext;
class PersistentStore;

// The engine's connection to the object graph: a context of its own over the store, on the engine's
// thread. The engine's transaction is the context's write transaction, so the engine's tables and the
// merged records commit or roll back together; the commit is the context's save, whose save
// notification names every merged record by its object identifier (the main context merges it).
// Remote changes are applied with change capture off; what the repair of merged data changes through
// context() is captured like any other save. Validation is the data model's own, on the merged records.
class GraphStoreConnection : public SyncStoreConnection {
public:
    // Nothing when the store cannot give a context (`error` says why).
    static std::unique_ptr<GraphStoreConnection> open(const std::shared_ptr<PersistentStore>& store,
                                                      Error* error = nullptr);
    ~GraphStoreConnection() override;

    // The merged state, for the repairs of merged data.
    ObjectContext& context() { return *context_; }
    ManagedObject* object(const QString& entity, const QString& cloudId);

    sqlite3* database() override;
    const SyncSchema& schema() const override { return schema_; }
    bool forEachObject(
        const std::function<void(const QString&, const QString&, const QJsonObject&)>& visit) override;
    bool exists(const QString& entity, const QString& cloudId) override;
    std::optional<Error> applyValues(const QString& entity, const QString& cloudId, const QJsonObject& values,
                                     bool* inserted) override;
    std::optional<Error> applyDelete(const QString& entity, const QString& cloudId,
                                     QList<SyncObjectKey>* alsoDeleted) override;
    std::optional<Error> validate(const SyncChangedObjects& changed) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    void rollbackTransaction() override;
    void discardCachedState() override;

    // Every record with all its values in the lossless form, in a fixed order: equal dumps, equal data.
    QString canonicalDump();
    // The last failed commit's reason.
    const Error& lastError() const { return lastError_; }

private:
    explicit GraphStoreConnection(std::unique_ptr<ObjectContext> context);
    QJsonObject valuesOf(ManagedObject* object) const;

    std::unique_ptr<ObjectContext> context_;
    SyncSchema schema_;
    Error lastError_;
};
