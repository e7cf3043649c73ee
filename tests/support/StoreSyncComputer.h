#pragma once

#include "support/SyncComputer.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/GraphSyncConnection.h"

#include <functional>
#include <memory>

namespace test {

// A computer of a sync test or benchmark over the application's own store: the data model's store in
// its application folder, its saves captured for the engine, and the engine's connection through the
// object graph, as the store controller sets them up.
class StoreSyncComputer : public SyncComputer {
public:
    // Opens the store (the process stops when it cannot); startEngine() starts the engine.
    StoreSyncComputer(QString home, QString shared);
    ~StoreSyncComputer() override;

    // The base's, with the store and how the engine's connection opens it.
    SyncEngineConfiguration configuration() const;
    // A new engine object, whose capture takes the store's saves from now on.
    void startEngine(const SyncEngineConfiguration& configuration);

    // One save of a context of its own, with what `change` did in it.
    bool edit(const std::function<void(ObjectContext&)>& change);
    // Every record with its values, in an order that does not depend on the store's row ids.
    QString dump();

    std::shared_ptr<PersistentStore> store;
    // Set before an engine starts: where its merges leave what they committed, for a main context.
    std::shared_ptr<GraphSyncConnection::CommittedChanges> committed;
};

} // namespace test
