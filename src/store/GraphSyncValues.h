#pragma once

#include "platform/data/EntityDescription.h"
#include "platform/sync/SyncSchema.h"

#include <QJsonValue>
#include <QVariant>

#include <optional>

class DataModel;

// The object graph as the sync engine sees it: the data model's entities with their attributes and
// to-one relationships, values in the engine's lossless form (see SyncSchema).
namespace GraphSyncValues {
// Every entity with its attributes (but cloudID, which is the record's identity) and its to-one
// relationships; to-many sides never travel.
SyncSchema schemaFor(const DataModel& model);
SyncAttributeType syncType(AttributeType type);
// An invalid QVariant (an absent value) is null.
QJsonValue toJson(SyncAttributeType type, const QVariant& value);
// Nothing when the value does not have its type's form, so that nothing read from the shared folder
// reaches a record as a value of the wrong type; an invalid QVariant for null.
std::optional<QVariant> fromJson(SyncAttributeType type, const QJsonValue& value);
} // namespace GraphSyncValues
