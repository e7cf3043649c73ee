#pragma once

#include "platform/data/ChangeObserver.h"
#include "platform/data/DataModel.h"
#include "platform/sync/SyncCapture.h"

#include <memory>

// The object graph's change observer for sync: every save of any context on the store hands its changes
// here inside its SQLite transaction; while sync is on they go to the engine's journal in that same
// transaction (values in their lossless form, to-one targets by global identifier). Contexts that apply
// merged changes turn capture off, so those never come back.
class GraphChangeCapture : public ChangeObserver {
public:
    explicit GraphChangeCapture(std::shared_ptr<SyncCapture> capture) : capture_(std::move(capture)) {}

    bool captureChanges(ObjectContext& context, const QList<CapturedChange>& changes, Error* error) override;

    // The same change in the engine's form; values of unknown keys are left out.
    static SyncChange toSyncChange(const DataModel& model, const CapturedChange& change);

private:
    std::shared_ptr<SyncCapture> capture_;
};
