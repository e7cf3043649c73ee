#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncChange.h"
#include "platform/sync/SyncStoreConnection.h"

#include <functional>

// What the engine's work reports to the engine, on the engine's thread.
struct SyncCallbacks {
    std::function<void(double)> progress;
    std::function<void(const SyncChangedObjects&)> mergedChangesSaved;
    std::function<void(const Error&)> detachedByForce;
    std::function<bool(SyncStoreConnection&, const SyncChangedObjects&, const Error&)> repair;
};
