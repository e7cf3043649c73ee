/*
 * Translates the changes of a save into the sync engine's form and passes them to its recorder as
 * one list. The schema is derived from the model once, at construction, and decides which entities
 * and keys go through. Changes that have no engine form are skipped without failing the save; only
 * an error from the recorder does that.
 */
#include "store/GraphSyncCapture.h"

#include "platform/data/ObjectContext.h"
#include "store/GraphSyncValues.h"

GraphSyncCapture::GraphSyncCapture(std::shared_ptr<SyncCapture> capture, const DataModel& model)
    : capture_(std::move(capture)), schema_(GraphSyncValues::schemaFor(model)) {}

std::optional<SyncChange> GraphSyncCapture::toSyncChange(const SyncSchema& schema,
                                                         const CapturedChange& change) {
    const SyncEntity* entity = schema.entity(change.entityName);
    if (entity == nullptr || change.cloudID.isEmpty())
        return std::nullopt;
    SyncChange out;
    out.entity = change.entityName;
    out.cloudId = change.cloudID;
    switch (change.operation) {
    case CapturedChange::Operation::Insert:
        out.operation = SyncChange::Operation::Insert;
        break;
    case CapturedChange::Operation::Update:
        out.operation = SyncChange::Operation::Update;
        break;
    case CapturedChange::Operation::Delete:
        out.operation = SyncChange::Operation::Delete;
        return out;
    }
    // The schema's attribute type, not the value's own, selects the JSON form.
    for (auto it = change.values.cbegin(); it != change.values.cend(); ++it)
        if (const SyncAttribute* attribute = entity->attribute(it.key()))
            out.values.insert(it.key(), GraphSyncValues::toJson(attribute->type, it.value()));
    // A cleared relationship is sent as an explicit null. GraphSyncConnection::applyValues empties
    // a relationship given as null but leaves one that is absent untouched.
    for (auto it = change.relationships.cbegin(); it != change.relationships.cend(); ++it)
        if (entity->relationship(it.key()))
            out.values.insert(it.key(), it.value().isNull() ? QJsonValue(QJsonValue::Null) : it.value());
    return out;
}

bool GraphSyncCapture::captureChanges(ObjectContext& context, const QList<CapturedChange>& changes,
                                      Error* error) {
    if (!capture_->isActive())
        return true;
    QList<SyncChange> converted;
    converted.reserve(changes.size());
    for (const CapturedChange& change : changes)
        if (std::optional<SyncChange> out = toSyncChange(schema_, change))
            converted.append(std::move(*out));
    // Recording through the saving context's own connection is what places the journal entries in
    // that save's transaction.
    if (std::optional<Error> failure = capture_->record(context.connection(), converted)) {
        if (error)
            *error = *failure;
        return false;
    }
    return true;
}
