#pragma once

#include "platform/data/DataModel.h"
#include "platform/sync/SyncSchema.h"

#include <QJsonValue>
#include <QVariant>

#include <optional>

// Between the object graph's values and the lossless form they travel in (see SyncSchema).
namespace GraphSyncValues {
// Every entity with its attributes (but cloudID, which is the record's identity) and its to-one
// relationships; to-many sides never travel.
SyncSchema schemaFromModel(const DataModel& model);
SyncAttributeType syncType(AttributeType type);
// An invalid QVariant (an absent value) is null.
QJsonValue toJson(AttributeType type, const QVariant& value);
// Nothing when the value does not have its type's form; an invalid QVariant for null.
std::optional<QVariant> fromJson(AttributeType type, const QJsonValue& value);
} // namespace GraphSyncValues
