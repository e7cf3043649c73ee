/*
 * Converts the changes of one save into the engine's form and records them through the saving
 * context's own connection. The whole list goes through toSyncChange first and then to the shared
 * SyncCapture in a single call, in the order it came. When recording fails, the caller gets false
 * and, if it passed a place for it, the error.
 */
#include "platform/sync/GraphChangeCapture.h"

#include "platform/data/ObjectContext.h"
#include "platform/sync/GraphSyncValues.h"

SyncChange GraphChangeCapture::toSyncChange(const DataModel& model, const CapturedChange& change) {
    SyncChange converted;
    converted.entity = change.entityName;
    converted.cloudId = change.cloudID;
    switch (change.operation) {
    case CapturedChange::Operation::Insert:
        converted.operation = SyncChange::Operation::Insert;
        break;
    case CapturedChange::Operation::Update:
        converted.operation = SyncChange::Operation::Update;
        break;
    case CapturedChange::Operation::Delete:
        converted.operation = SyncChange::Operation::Delete;
        // A delete carries only its entity and identifier, so it leaves before any values are
        // copied.
        return converted;
    }
    const EntityDescription* entity = model.entity(change.entityName);
    if (!entity)
        return converted;
    for (auto it = change.values.begin(); it != change.values.end(); ++it)
        if (const AttributeDescription* attribute = entity->attribute(it.key()))
            converted.values.insert(it.key(), GraphSyncValues::toJson(attribute->type, it.value()));
    // A cleared link travels as an explicit JSON null, which applyValues on the receiving side
    // reads as no target; leaving the key out would keep the old target there.
    for (auto it = change.relationships.begin(); it != change.relationships.end(); ++it)
        converted.values.insert(it.key(), it.value().isNull() ? QJsonValue() : QJsonValue(it.value()));
    return converted;
}

bool GraphChangeCapture::captureChanges(ObjectContext& context, const QList<CapturedChange>& changes,
                                        Error* error) {
    // Inactive capture counts as success, so the caller sees no error while sync is off.
    if (!capture_->isActive())
        return true;
    QList<SyncChange> converted;
    converted.reserve(changes.size());
    for (const CapturedChange& change : changes)
        converted.append(toSyncChange(context.model(), change));
    if (auto failure = capture_->record(context.connection(), std::move(converted))) {
        if (error)
            *error = *failure;
        return false;
    }
    return true;
}
