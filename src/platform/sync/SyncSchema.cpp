/*
 * Answers questions about the synced data model and checks incoming values against it. The
 * constructor takes the entity list, indexes it by name and computes a rank for each entity from
 * its to-one targets; entitiesByRank() then sorts by those ranks. checkValues() finds the entity,
 * then resolves each key as an attribute or a to-one relationship and stops at the first fault.
 * Lookups return pointers into the schema's own lists, so they are valid only while the schema
 * lives unchanged.
 */
#include "platform/sync/SyncSchema.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/sync/SyncNames.h"

#include <algorithm>

const SyncAttribute* SyncEntity::attribute(const QString& attributeName) const {
    for (const auto& a : attributes)
        if (a.name == attributeName)
            return &a;
    return nullptr;
}

const SyncRelationship* SyncEntity::relationship(const QString& relationshipName) const {
    for (const auto& r : toOne)
        if (r.name == relationshipName)
            return &r;
    return nullptr;
}

SyncSchema::SyncSchema(QList<SyncEntity> entities) : entities_(std::move(entities)) {
    // With a duplicate name the later entry replaces the earlier one, so entity() finds the last.
    for (int i = 0; i < entities_.size(); ++i)
        index_.insert(entities_[i].name, i);
    // Longest path over the to-one graph; a cycle stops growing after as many rounds as there are entities.
    for (int round = 0; round < entities_.size(); ++round) {
        // Listed as Split -> Transaction -> Account, the first round gives 1, 1, 0, because
        // Transaction had no rank yet when Split was computed; the second raises Split to 2 and
        // the third changes nothing, which ends the loop.
        bool changed = false;
        for (const auto& entity : entities_) {
            // A reference to the entity itself is skipped, as it would raise the rank in every
            // round. A target without a rank yet counts as 0.
            int rank = 0;
            for (const auto& relationship : entity.toOne)
                if (relationship.targetEntity != entity.name)
                    rank = std::max(rank, ranks_.value(relationship.targetEntity, 0) + 1);
            // The default of -1 differs from any rank, so an entity of rank 0 gets its entry too.
            if (ranks_.value(entity.name, -1) != rank) {
                ranks_.insert(entity.name, rank);
                changed = true;
            }
        }
        if (!changed)
            break;
    }
}

QStringList SyncSchema::entitiesByRank() const {
    QStringList names;
    for (const SyncEntity& entity : entities_)
        names.append(entity.name);
    // Stable, so entities of equal rank keep their schema order and the result is the same on each
    // call.
    std::stable_sort(names.begin(), names.end(),
                     [this](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return names;
}

const SyncEntity* SyncSchema::entity(const QString& name) const {
    auto it = index_.constFind(name);
    return it == index_.cend() ? nullptr : &entities_[*it];
}

namespace {
bool isIntegerText(const QString& text) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters.
    if (text.isEmpty() || text.size() > 20)
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // The round trip also refuses "-0", which prints back as "0".
    return ok && QString::number(value) == text; // canonical: no "+", no leading zeros
}

std::optional<QString> checkAttribute(const SyncAttribute& attribute, const QJsonValue& value) {
    // Null means an absent value and passes for each type, so this comes before the type checks.
    if (value.isNull())
        return std::nullopt;
    const auto wrong = [&] { return QStringLiteral("value of %1 has the wrong form").arg(attribute.name); };
    switch (attribute.type) {
    case SyncAttributeType::Boolean:
        return value.isBool() ? std::nullopt : std::optional(wrong());
    case SyncAttributeType::Json:
        return std::nullopt;
    default:
        break;
    }
    // The remaining types all travel as strings: an Integer sent as the JSON number 42 is refused,
    // "42" passes.
    if (!value.isString())
        return wrong();
    const QString text = value.toString();
    switch (attribute.type) {
    case SyncAttributeType::Text:
        return text.size() <= SyncSchema::maxTextLength ? std::nullopt : std::optional(wrong());
    case SyncAttributeType::Decimal: {
        // Parsing is not enough: the text must equal what Decimal prints, so that one number has
        // one spelling.
        const auto decimal = Decimal::fromString(text);
        return decimal && decimal->toString() == text ? std::nullopt : std::optional(wrong());
    }
    case SyncAttributeType::Day:
        return Date::fromDayString(text) ? std::nullopt : std::optional(wrong());
    case SyncAttributeType::Integer:
    case SyncAttributeType::Instant:
        return isIntegerText(text) ? std::nullopt : std::optional(wrong());
    default:
        return wrong();
    }
}
} // namespace

std::optional<QString> SyncSchema::checkValues(const QString& entityName, const QJsonObject& values) const {
    const SyncEntity* described = entity(entityName);
    // Names are cut to 64 characters here and below, so that odd input cannot swell the message.
    if (!described)
        return QStringLiteral("unknown entity %1").arg(entityName.left(64));
    // Only keys that are present are checked: a change may carry a few of the properties, and an
    // empty object passes.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (const auto* attribute = described->attribute(it.key())) {
            if (auto fault = checkAttribute(*attribute, it.value()))
                return fault;
        } else if (described->relationship(it.key())) {
            // Null clears the relationship. Only the identifier's form is checked, not whether the
            // target exists.
            if (!it.value().isNull() &&
                !(it.value().isString() && SyncNames::isCloudId(it.value().toString())))
                return QStringLiteral("target of %1 is not a global identifier").arg(it.key());
        } else {
            return QStringLiteral("%1 has no property %2").arg(entityName, it.key().left(64));
        }
    }
    return std::nullopt;
}
