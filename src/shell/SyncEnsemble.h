#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>

class CoreDataController;

// What the application delegate asks of sync when it saves, becomes active and quits: whether sync is on,
// a merge, and at quit the merge's cancellation and the export of what is still pending. In the
// application it is the store controller's driver; tests put in a stand-in whose merges they end.
// Every completion runs exactly once, on the main thread.
class SyncEnsemble {
public:
    using Completion = std::function<void(std::optional<Error>)>;
    virtual ~SyncEnsemble() = default;

    virtual bool isOn() const = 0;
    virtual bool isMerging() const = 0;
    // Completes at once, without error, when sync is off or a merge, attach or detach runs.
    virtual void merge(Completion completion) = 0;
    virtual void cancelMerge(Completion completion) = 0;
    virtual void processPendingChanges(Completion completion) = 0;

    // The store controller's driver.
    static std::unique_ptr<SyncEnsemble> forStore(CoreDataController& controller);
};
