/*
 * Presents one simulated computer at a time to process-wide settings and turns the controller's
 * callback-based operations into blocking calls. Opening the store and running an operation both
 * activate this computer first, while the dump and the record check read its persistent store
 * without activating it. The controller is created on opening, and running, dumping and checking
 * all dereference it, so opening has to come first.
 */
#include "support/ControllerSyncComputer.h"

#include "platform/data/FetchRequest.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sync/SyncError.h"
#include "store/GraphSyncConnection.h"
#include "support/SyncComputer.h"

#include <QDir>
#include <QTest>

namespace test {

void ControllerSyncComputer::activate() {
    CoreDataController::setApplicationSupportFolderPathForTesting(folder + QStringLiteral("/app"));
    UserDefaults::useFileForTesting(folder + QStringLiteral("/defaults.ini"));
    // Before the first open() there is no controller, and the main context stays as it was.
    if (controller)
        ObjectContext::setMainContext(controller->managedObjectContext());
    if (whenActive)
        whenActive();
}

bool ControllerSyncComputer::open(bool withFolder) {
    activate();
    if (withFolder) {
        QDir().mkpath(shared);
        UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
    }
    controller = std::make_unique<CoreDataController>();
    if (controller->loadPersistentStores() != CoreDataController::LoadOutcome::Loaded)
        return false;
    // The first call ran before this controller existed, so only now can its context become the
    // main one.
    activate();
    return true;
}

std::optional<Error> ControllerSyncComputer::run(
    void (CoreDataController::*operation)(const std::function<void(std::optional<Error>)>&)) {
    activate();
    // Completion is counted apart from the outcome, because an empty outcome means success and
    // cannot show whether the callback ran.
    int calls = 0;
    std::optional<Error> outcome;
    (controller.get()->*operation)([&](std::optional<Error> error) {
        ++calls;
        outcome = std::move(error);
    });
    if (!QTest::qWaitFor([&] { return calls > 0; }, 60000))
        return syncError(0, QStringLiteral("no completion"));
    // Two idle readings in a row are needed, since a completion may start another merge. Readings
    // of idle, busy, idle, idle take the counter through 1, 0, 1, 2.
    for (int quiet = 0; quiet < 2;) {
        QTest::qWait(5);
        quiet = controller->isSyncing() ? 0 : quiet + 1;
    }
    return outcome;
}

QString ControllerSyncComputer::dump() {
    GraphSyncConnection connection(controller->persistentStore(), nullptr);
    return canonicalDump(connection);
}

QStringList ControllerSyncComputer::invalidRecords() {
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

} // namespace test
