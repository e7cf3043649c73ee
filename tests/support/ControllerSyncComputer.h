#pragma once

#include "platform/data/ObjectContext.h"
#include "platform/foundation/Error.h"
#include "store/CoreDataController.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace test {

// One computer of a sync test that runs as the application does: its own application folder, settings
// file and replica of the shared folder, a store controller with its sync driver, and the checks the
// tests make of its data. The store controller's seams are process-wide, so a test makes a computer
// active before it uses it.
struct ControllerSyncComputer {
    QString folder;
    QString shared;
    std::unique_ptr<CoreDataController> controller;
    std::function<void()> whenActive; // a test's own seams for this computer, set again at each activate()

    // This computer's folders, settings and main context are the process's from now on.
    void activate();
    // Opens the store (with the shared folder chosen unless `withFolder` is false); false when it
    // does not load.
    [[nodiscard]] bool open(bool withFolder = true);
    ObjectContext& context() { return *controller->managedObjectContext(); }

    // Waits for the operation and for the merges its completion starts (retries, a skipped request).
    std::optional<Error>
    run(void (CoreDataController::*operation)(const std::function<void(std::optional<Error>)>&));
    std::optional<Error> turnOn() { return run(&CoreDataController::turnOniCloudWithCompletion); }
    std::optional<Error> merge() { return run(&CoreDataController::syncWithCompletion); }

    // Every record with its values, in an order that does not depend on the store's row ids.
    QString dump();
    // Every record of the store, as a fresh context reads it, passes the data model's validation.
    QStringList invalidRecords();
};

} // namespace test
