#pragma once

// One computer of the sync tests over the real store: its own application folder, settings file and
// replica of the shared folder, a store controller with its sync driver, and the checks the tests make
// of its data.

#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sync/SyncError.h"
#include "store/CoreDataController.h"
#include "store/GraphSyncConnection.h"
#include "support/SyncComputer.h"

#include <QTest>

#include <memory>

namespace graphsynctest {

using test::describe;

// One computer: its own application folder, settings file, replica of the shared folder and store.
struct Computer {
    QString folder;
    QString shared;
    std::unique_ptr<CoreDataController> controller;

    void activate() {
        CoreDataController::setApplicationSupportFolderPathForTesting(folder + QStringLiteral("/app"));
        UserDefaults::useFileForTesting(folder + QStringLiteral("/defaults.ini"));
        if (controller)
            ObjectContext::setMainContext(controller->managedObjectContext());
    }
    bool open() {
        activate();
        UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
        controller = std::make_unique<CoreDataController>();
        if (controller->loadPersistentStores() != CoreDataController::LoadOutcome::Loaded)
            return false;
        activate();
        return true;
    }
    ObjectContext& context() { return *controller->managedObjectContext(); }

    // Waits for the operation and for the merges its completion starts (retries, a skipped request).
    std::optional<Error>
    run(void (CoreDataController::*operation)(const std::function<void(std::optional<Error>)>&)) {
        activate();
        int calls = 0;
        std::optional<Error> outcome;
        (controller.get()->*operation)([&](std::optional<Error> error) {
            ++calls;
            outcome = std::move(error);
        });
        if (!QTest::qWaitFor([&] { return calls > 0; }, 60000))
            return syncError(0, QStringLiteral("no completion"));
        for (int quiet = 0; quiet < 2;) {
            QTest::qWait(5);
            quiet = controller->isSyncing() ? 0 : quiet + 1;
        }
        return outcome;
    }
    std::optional<Error> merge() { return run(&CoreDataController::syncWithCompletion); }

    QString dump() { return GraphSyncConnection(controller->persistentStore(), nullptr).canonicalDump(); }

    // Every record of the store, as a fresh context reads it, passes the data model's validation.
    QStringList invalidRecords() {
        QStringList invalid;
        std::unique_ptr<ObjectContext> reader = controller->persistentStore()->newContext();
        for (const EntityDescription& entity : reader->model().entities())
            for (ManagedObject* object : reader->executeFetchRequest(FetchRequest::forEntity(entity.name))) {
                std::optional<Error> error;
                if (!object->validateForUpdate(error))
                    invalid.append(QStringLiteral("%1 %2: %3")
                                       .arg(entity.name, object->cloudID(),
                                            error ? error->localizedDescription : QString()));
            }
        return invalid;
    }
};

} // namespace graphsynctest
