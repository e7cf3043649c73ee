/*
 * Ties a sync engine to a real persistent store that is opened once and shared. Edits are saved
 * through short-lived contexts, and the store's change observer passes those saves to the current
 * engine's capture. The engine reaches the same store through the connection factory in the
 * configuration. Because the observer is built on one engine's capture, it is taken off before
 * that engine goes and set anew after the next one starts.
 */
#include "support/StoreSyncComputer.h"

#include "model/ModelSchema.h"
#include "store/GraphSyncCapture.h"

#include <QDebug>

namespace test {

StoreSyncComputer::StoreSyncComputer(QString home, QString shared)
    : SyncComputer(std::move(home), std::move(shared)) {
    Error error;
    store = PersistentStore::open(this->home() + QStringLiteral("/Database.ducatelsql"),
                                  ModelSchema::dataModel(), &error);
    if (!store)
        qFatal("the store could not be opened: %s", qPrintable(error.localizedDescription));
}

StoreSyncComputer::~StoreSyncComputer() {
    store->setChangeObserver(nullptr);
    // Done here and not left to the base destructor, which runs only after `store` and `committed`
    // have been released.
    engine.reset();
}

SyncEngineConfiguration StoreSyncComputer::configuration() const {
    SyncEngineConfiguration configuration = SyncComputer::configuration();
    configuration.storePath = store->path();
    std::shared_ptr<PersistentStore> opened = store;
    // Copied now, so setting `committed` later does not reach a configuration already made.
    std::shared_ptr<GraphSyncConnection::CommittedChanges> changes = committed;
    configuration.openConnection =
        [opened, changes](std::shared_ptr<SyncCapture> capture) -> std::unique_ptr<SyncStoreConnection> {
        return std::make_unique<GraphSyncConnection>(opened, changes, std::move(capture));
    };
    return configuration;
}

void StoreSyncComputer::startEngine(const SyncEngineConfiguration& configuration) {
    store->setChangeObserver(nullptr);
    SyncComputer::startEngine(configuration);
    store->setChangeObserver(std::make_shared<GraphSyncCapture>(engine->capture(), store->model()));
}

bool StoreSyncComputer::edit(const std::function<void(ObjectContext&)>& change) {
    std::unique_ptr<ObjectContext> context = store->newContext();
    change(*context);
    Error error;
    const bool saved = context->save(&error);
    if (!saved)
        qWarning().noquote() << "save failed:" << error.localizedDescription;
    return saved;
}

QString StoreSyncComputer::dump() {
    GraphSyncConnection connection(store, nullptr);
    return canonicalDump(connection);
}

} // namespace test
