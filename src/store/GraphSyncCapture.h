#pragma once

#include "platform/data/ChangeObserver.h"
#include "platform/sync/SyncCapture.h"
#include "platform/sync/SyncSchema.h"

#include <memory>

class DataModel;

// Hands every save of every context on the store to the engine's capture, inside the save's transaction:
// while sync is on, the changes reach the engine's journal in that same transaction (values in their
// lossless form, to-one targets by global identifier). Contexts that apply merged changes turn capture
// off, so those never come back.
class GraphSyncCapture : public ChangeObserver {
public:
    GraphSyncCapture(std::shared_ptr<SyncCapture> capture, const DataModel& model);
    bool captureChanges(ObjectContext& context, const QList<CapturedChange>& changes, Error* error) override;

    // The same change in the engine's form: keys the schema does not know are left out, and a delete
    // carries only the record's identity. Nothing for a record without a global identifier.
    static std::optional<SyncChange> toSyncChange(const SyncSchema& schema, const CapturedChange& change);

private:
    std::shared_ptr<SyncCapture> capture_;
    SyncSchema schema_;
};
