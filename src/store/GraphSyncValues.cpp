/*
 * Translates between the object graph and the form the sync engine works with. schemaFor turns the
 * data model into sync entities, with syncType choosing each attribute's type; toJson and fromJson
 * then carry single values out and back by that type. Instants and integers travel as decimal
 * text, because a JSON number read as a double is exact only up to 2^53. toJson converts what it
 * is given, while fromJson refuses a value whose form does not match its type. No state is kept
 * between calls.
 */
#include "store/GraphSyncValues.h"

#include "platform/data/DataModel.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QJsonArray>
#include <QJsonObject>

SyncAttributeType GraphSyncValues::syncType(AttributeType type) {
    switch (type) {
    case AttributeType::Text:
        return SyncAttributeType::Text;
    case AttributeType::Decimal:
        return SyncAttributeType::Decimal;
    case AttributeType::Day:
        return SyncAttributeType::Day;
    case AttributeType::Instant:
        return SyncAttributeType::Instant;
    case AttributeType::Boolean:
        return SyncAttributeType::Boolean;
    case AttributeType::Integer:
        return SyncAttributeType::Integer;
    case AttributeType::Archived:
        return SyncAttributeType::Json;
    }
    // Reached only by a value outside the enum. Without a default case, the compiler can warn when
    // a new type is left out of the switch.
    return SyncAttributeType::Text;
}

SyncSchema GraphSyncValues::schemaFor(const DataModel& model) {
    QList<SyncEntity> entities;
    for (const EntityDescription& description : model.entities()) {
        SyncEntity entity;
        entity.name = description.name;
        for (const AttributeDescription& attribute : description.attributes)
            if (attribute.name != QLatin1String("cloudID"))
                entity.attributes.append({attribute.name, syncType(attribute.type)});
        for (const RelationshipDescription& relationship : description.relationships)
            if (!relationship.toMany)
                entity.toOne.append({relationship.name, relationship.destinationEntity});
        entities.append(std::move(entity));
    }
    return SyncSchema(std::move(entities));
}

QJsonValue GraphSyncValues::toJson(SyncAttributeType type, const QVariant& value) {
    // Tested before any conversion, since an absent number would otherwise travel as "0" and an
    // absent flag as false.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case SyncAttributeType::Text:
        return value.toString();
    case SyncAttributeType::Decimal:
        return value.value<Decimal>().toString();
    case SyncAttributeType::Day:
        return value.value<Date>().toDayString();
    case SyncAttributeType::Instant:
        return QString::number(value.value<Date>().toMSecsSinceEpoch());
    case SyncAttributeType::Boolean:
        return value.toBool();
    case SyncAttributeType::Integer:
        return QString::number(value.toLongLong());
    case SyncAttributeType::Json:
        return QJsonValue::fromVariant(value);
    }
    return QJsonValue::Null;
}

// Two results must be kept apart: an optional holding an invalid QVariant means the value is null,
// an empty optional means it was refused. Null is accepted for each type, so whether the attribute
// may be empty is not decided here.
std::optional<QVariant> GraphSyncValues::fromJson(SyncAttributeType type, const QJsonValue& value) {
    if (value.isNull())
        return QVariant();
    switch (type) {
    case SyncAttributeType::Boolean:
        // No coercion: the text "true" or the number 1 is refused.
        return value.isBool() ? std::optional(QVariant(value.toBool())) : std::nullopt;
    case SyncAttributeType::Json:
        // Archived attributes hold a map or a list, nothing else.
        if (value.isObject())
            return QVariant(value.toObject().toVariantMap());
        if (value.isArray())
            return QVariant(value.toArray().toVariantList());
        return std::nullopt;
    default:
        break;
    }
    // The types left all travel as text, so a bare JSON number is refused even for an integer.
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    switch (type) {
    case SyncAttributeType::Text:
        return QVariant(text);
    case SyncAttributeType::Decimal:
        // Only the canonical text, so that one value has one form on every computer.
        if (auto decimal = Decimal::fromString(text); decimal && decimal->toString() == text)
            return QVariant::fromValue(*decimal);
        return std::nullopt;
    case SyncAttributeType::Day:
        if (auto day = Date::fromDayString(text))
            return QVariant::fromValue(*day);
        return std::nullopt;
    case SyncAttributeType::Instant:
    case SyncAttributeType::Integer: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // Comparing with the reprinted number leaves one spelling per value: "007" parses to 7,
        // which prints as "7", so it is refused, as is "+7". Text beyond the 64-bit range fails
        // through ok.
        if (!ok || QString::number(number) != text)
            return std::nullopt;
        return type == SyncAttributeType::Integer ? QVariant(number)
                                                  : QVariant::fromValue(Date::fromMSecsSinceEpoch(number));
    }
    default:
        return std::nullopt;
    }
}
