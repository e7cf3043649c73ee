/*
 * Translates the data model into the sync schema, and single values into JSON and back. toJson and
 * fromJson must stay matched for each type: Decimal, Day, Instant and Integer travel as text,
 * Boolean as a JSON boolean and Archived as an object or array. Reading is stricter than writing,
 * so a value in another form is refused instead of converted. Nothing here keeps state.
 */
#include "platform/sync/GraphSyncValues.h"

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
    // Reached just by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new type is not handled.
    return SyncAttributeType::Text;
}

SyncSchema GraphSyncValues::schemaFromModel(const DataModel& model) {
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

QJsonValue GraphSyncValues::toJson(AttributeType type, const QVariant& value) {
    // An absent value is settled first, so the conversions below start from a value that is
    // present.
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case AttributeType::Text:
        return value.toString();
    case AttributeType::Decimal:
        return value.value<Decimal>().toString();
    case AttributeType::Day:
        return value.value<Date>().toDayString();
    case AttributeType::Instant:
        return QString::number(value.value<Date>().toMSecsSinceEpoch());
    case AttributeType::Boolean:
        return value.toBool();
    case AttributeType::Integer:
        // Text, because a reader that takes JSON numbers as doubles is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992.
        return QString::number(value.toLongLong());
    case AttributeType::Archived:
        return QJsonValue::fromVariant(value);
    }
    return QJsonValue::Null;
}

std::optional<QVariant> GraphSyncValues::fromJson(AttributeType type, const QJsonValue& value) {
    // Null is valid for each type and gives a present but invalid QVariant; callers must tell that
    // from nullopt, which means refused.
    if (value.isNull())
        return QVariant();
    switch (type) {
    case AttributeType::Boolean:
        return value.isBool() ? std::optional(QVariant(value.toBool())) : std::nullopt;
    case AttributeType::Archived:
        if (value.isObject())
            return QVariant(value.toObject().toVariantMap());
        if (value.isArray())
            return QVariant(value.toArray().toVariantList());
        return std::nullopt;
    default:
        break;
    }
    // The remaining types travel as strings, so the number 5 is refused for an Integer where the
    // string "5" is accepted. An undefined value is not null and ends here too.
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    switch (type) {
    case AttributeType::Text:
        return QVariant(text);
    case AttributeType::Decimal:
        if (auto decimal = Decimal::fromString(text); decimal && decimal->toString() == text)
            return QVariant::fromValue(*decimal);
        return std::nullopt;
    case AttributeType::Day:
        if (auto day = Date::fromDayString(text))
            return QVariant::fromValue(*day);
        return std::nullopt;
    case AttributeType::Instant:
    case AttributeType::Integer: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        // Just the spelling toJson writes is accepted: "007" parses as 7, prints as "7" and is
        // refused. One value thus has one form.
        if (!ok || QString::number(number) != text)
            return std::nullopt;
        return type == AttributeType::Integer ? QVariant(number)
                                              : QVariant::fromValue(Date::fromMSecsSinceEpoch(number));
    }
    default:
        // Boolean and Archived have already returned from the first switch.
        return std::nullopt;
    }
}
