/*
 * Gives a record its access by key, by position and by typed slot, its validation and the merging
 * of validation errors. Reads come straight from the slot values, while writes pass through
 * setPrimitiveValue or setToOneAt to the context, which does the marking, undo and queueing.
 * Relationships are held as row numbers and turned into records by the context when asked for, so
 * reading one can run a query. Once the context is gone, plain values can still be read, but
 * relationships read as empty and changes assert.
 */
#include "platform/data/ManagedObject.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlNames.h"
#include "platform/data/ValueCodec.h"
#include "platform/foundation/Assert.h"

ManagedObject::~ManagedObject() = default;

// For 5 slots this is (1 << 5) - 1 = 31, the five lowest bits. With kMaxSlots slots the shift
// would be as wide as the mask, which C++ leaves undefined, so that case takes all ones directly.
ManagedObject::SlotMask ManagedObject::everySlot() const {
    const int count = entity_->slotCount;
    return count >= SlotValues::kMaxSlots ? ~SlotMask(0) : maskOf(count) - 1;
}

// A record whose context was destroyed or has released its records has no store to name, so it
// answers a null identifier.
ObjectID ManagedObject::objectID() const {
    if (context_ == nullptr)
        return {};
    return ObjectID(context_->impl_->storeId, entity_->name, row_);
}

QString ManagedObject::cloudID() const {
    const int index = entity_->attributeIndex(QStringLiteral("cloudID"));
    return index < 0 ? QString() : values_.at(entity_->attributes[index].slot).toString();
}

// Attributes are looked up first, then to-one relationships. The target is wrapped only when there
// is one, so a caller can test isValid() instead of unwrapping a null pointer.
QVariant ManagedObject::valueForKey(const QString& key) const {
    if (const AttributeDescription* attribute = entity_->attribute(key))
        return values_.at(attribute->slot);
    const RelationshipDescription* relationship = entity_->relationship(key);
    DL_ASSERT(relationship != nullptr && !relationship->toMany, "valueForKey: the entity has no such key");
    ManagedObject* target = toOneAt(relationship->slot);
    return target ? QVariant::fromValue(target) : QVariant();
}

void ManagedObject::setValueForKey(const QString& key, const QVariant& value) {
    if (const AttributeDescription* attribute = entity_->attribute(key)) {
        // The value is brought to the attribute's type before it is stored, because setSlot
        // compares it with the old value to see whether anything changed. A value that cannot be
        // converted asserts here and does not reach the slot.
        const std::optional<QVariant> normalized = ValueCodec::normalized(attribute->type, value);
        DL_ASSERT(normalized.has_value(), "setValueForKey: a value of the wrong type");
        setPrimitiveValue(attribute->slot, *normalized);
        return;
    }
    setToOneForKey(key, value.isValid() ? value.value<ManagedObject*>() : nullptr);
}

ManagedObject* ManagedObject::toOneForKey(const QString& key) const {
    const RelationshipDescription* relationship = entity_->relationship(key);
    DL_ASSERT(relationship != nullptr && !relationship->toMany,
              "toOneForKey: the entity has no such relationship");
    return toOneAt(relationship->slot);
}

void ManagedObject::setToOneForKey(const QString& key, ManagedObject* target) {
    const RelationshipDescription* relationship = entity_->relationship(key);
    DL_ASSERT(relationship != nullptr && !relationship->toMany,
              "setToOneForKey: the entity has no such relationship");
    setToOneAt(relationship->slot, target);
}

const QVariant& ManagedObject::valueOfAttributeAt(int attributeIndex) const {
    DL_ASSERT(attributeIndex >= 0 && attributeIndex < entity_->attributes.size(),
              "valueOfAttributeAt: the entity has no such attribute");
    return values_.at(entity_->attributes[attributeIndex].slot);
}

// Unlike toOneAt, which searches the relationships for a slot, this goes from the position
// straight to the destination entity. The record returned may be one deleted here but not saved
// yet, since objectForRow answers those too.
ManagedObject* ManagedObject::toOneOfRelationshipAt(int relationshipIndex) const {
    DL_ASSERT(relationshipIndex >= 0 && relationshipIndex < entity_->relationships.size() &&
                  !entity_->relationships[relationshipIndex].toMany,
              "toOneOfRelationshipAt: the entity has no such to-one relationship");
    if (context_ == nullptr)
        return nullptr;
    const RelationshipDescription& relationship = entity_->relationships[relationshipIndex];
    const QVariant& value = values_.at(relationship.slot);
    if (!value.isValid())
        return nullptr;
    return context_->impl_->objectForRow(relationship.destinationIndex, value.toLongLong());
}

// To-many relationships are left out: they have no column of their own, and a change to one shows
// as a change of the to-one side in the other record.
QStringList ManagedObject::changedKeys() const {
    QStringList keys;
    for (const AttributeDescription& attribute : entity_->attributes)
        if (inMask(changed_, attribute.slot))
            keys.append(attribute.name);
    for (const RelationshipDescription& relationship : entity_->relationships)
        if (!relationship.toMany && inMask(changed_, relationship.slot))
            keys.append(relationship.name);
    return keys;
}

namespace {
Error missingValueError(const ManagedObject& object, const QString& key) {
    return Error::make(DLDataErrorDomain, 1570, QStringLiteral("%1 is a required value.").arg(key),
                       {{QStringLiteral("NSValidationErrorKey"), key},
                        {QStringLiteral("NSValidationErrorObject"), QVariant::fromValue(object.objectID())}});
}
} // namespace

// Goes through every value instead of stopping at the first failure, so that the error lists all
// that is wrong with the record.
bool ManagedObject::validateForInsert(std::optional<Error>& error) {
    bool ok = true;
    for (const AttributeDescription& attribute : entity_->attributes) {
        const QVariant& value = values_.at(attribute.slot);
        if (!attribute.optional && !value.isValid()) {
            reportError(error, missingValueError(*this, attribute.name));
            ok = false;
            // A missing mandatory value is reported once and not handed to validateValue, whose
            // overrides therefore do not see it; a missing optional value does reach them.
            continue;
        }
        if (!validateValue(attribute.name, value, error))
            ok = false;
    }
    for (const RelationshipDescription& relationship : entity_->relationships) {
        if (relationship.toMany || relationship.optional)
            continue;
        ManagedObject* target = toOneAt(relationship.slot);
        // A target deleted but not yet saved counts as missing; otherwise the save would leave a
        // mandatory relationship pointing at a row that the same save removes.
        if (target == nullptr || target->isDeleted()) {
            reportError(error, missingValueError(*this, relationship.name));
            ok = false;
        }
    }
    return ok;
}

bool ManagedObject::validateForUpdate(std::optional<Error>& error) {
    // The qualified call runs the base checks without going through a subclass's override of
    // validateForInsert, so rules meant for insertion alone do not run on an update.
    return ManagedObject::validateForInsert(error);
}

bool ManagedObject::validateForDelete(std::optional<Error>&) {
    return true;
}

bool ManagedObject::validateValue(const QString&, const QVariant&, std::optional<Error>&) {
    return true;
}

Error ManagedObject::errorFromOriginalError_dl(const Error& original, const Error& error) const {
    QList<Error> errors{error};
    QVariantMap userInfo;
    if (original.isMultiple()) {
        userInfo = original.userInfo;
        errors.append(original.detailedErrors);
    } else {
        errors.append(original);
    }
    Error merged = Error::make(DLDataErrorDomain, 1560,
                               QStringLiteral("Multiple validation errors occurred."), userInfo);
    merged.detailedErrors = errors;
    return merged;
}

// The newest error comes first and nesting stays flat. Reporting A, then B, then C gives A alone,
// then a 1560 error holding B, A, then one holding C, B, A. The user information of an existing
// 1560 error is carried over; that of a single error stays inside that error.
void ManagedObject::reportError(std::optional<Error>& slot, const Error& newError) {
    if (!slot) {
        slot = newError;
        return;
    }
    QList<Error> errors{newError};
    QVariantMap userInfo;
    if (slot->isMultiple()) {
        userInfo = slot->userInfo;
        errors.append(slot->detailedErrors);
    } else {
        errors.append(*slot);
    }
    Error merged = Error::make(DLDataErrorDomain, 1560,
                               QStringLiteral("Multiple validation errors occurred."), userInfo);
    merged.detailedErrors = errors;
    slot = merged;
}

const QVariant& ManagedObject::primitiveValue(int slot) const {
    return values_.at(slot); // a slot the entity does not have reads as empty
}

// Typed setters and setValueForKey for attributes end here. A deleted record still passes the
// first check, as isValid() asks only for a context and for a record that was not rolled back.
void ManagedObject::setPrimitiveValue(int slot, const QVariant& value) {
    DL_ASSERT(isValid(), "a change to a record that is no longer in its context");
    DL_ASSERT(slot >= 0 && slot < entity_->slotCount, "a change to a slot the entity does not have");
    context_->impl_->setSlot(this, slot, value);
}

QString ManagedObject::textAt(int slot) const {
    return primitiveValue(slot).toString();
}
void ManagedObject::setTextAt(int slot, const QString& value) {
    // Null and empty differ: a null string clears the slot, while an empty one goes on as a text
    // value.
    setPrimitiveValue(slot, value.isNull() ? QVariant() : QVariant(ValueCodec::storableText(value)));
}

Decimal ManagedObject::decimalAt(int slot) const {
    return optionalDecimalAt(slot).value_or(Decimal());
}
std::optional<Decimal> ManagedObject::optionalDecimalAt(int slot) const {
    const QVariant& value = primitiveValue(slot);
    return value.isValid() ? std::optional<Decimal>(value.value<Decimal>()) : std::nullopt;
}
// nullopt clears the slot, after which decimalAt reads zero and optionalDecimalAt reads nullopt; a
// stored zero reads as zero from both.
void ManagedObject::setDecimalAt(int slot, const std::optional<Decimal>& value) {
    setPrimitiveValue(slot, value ? QVariant::fromValue(*value) : QVariant());
}

Date ManagedObject::dateAt(int slot) const {
    return optionalDateAt(slot).value_or(Date());
}
std::optional<Date> ManagedObject::optionalDateAt(int slot) const {
    const QVariant& value = primitiveValue(slot);
    return value.isValid() ? std::optional<Date>(value.value<Date>()) : std::nullopt;
}
void ManagedObject::setDateAt(int slot, const std::optional<Date>& value) {
    if (!value) {
        setPrimitiveValue(slot, QVariant());
        return;
    }
    // A day attribute holds 00:00 UTC of its day, as its stored form does.
    const bool day =
        slot < entity_->attributes.size() && entity_->attributes[slot].type == AttributeType::Day;
    setPrimitiveValue(slot, QVariant::fromValue(day ? value->utcDay() : *value));
}

bool ManagedObject::boolAt(int slot) const {
    return primitiveValue(slot).toBool();
}
void ManagedObject::setBoolAt(int slot, bool value) {
    setPrimitiveValue(slot, QVariant(value));
}

qint64 ManagedObject::integerAt(int slot) const {
    return primitiveValue(slot).toLongLong();
}
std::optional<qint64> ManagedObject::optionalIntegerAt(int slot) const {
    const QVariant& value = primitiveValue(slot);
    return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}
void ManagedObject::setIntegerAt(int slot, const std::optional<qint64>& value) {
    setPrimitiveValue(slot, value ? QVariant(*value) : QVariant());
}

QVariantMap ManagedObject::mapAt(int slot) const {
    return primitiveValue(slot).toMap();
}
QVariantList ManagedObject::listAt(int slot) const {
    return primitiveValue(slot).toList();
}
void ManagedObject::setArchivedAt(int slot, const QVariant& value) {
    DL_ASSERT(!value.isValid() || value.typeId() == QMetaType::QVariantMap ||
                  value.typeId() == QMetaType::QVariantList,
              "an archived value that is neither a dictionary nor an array");
    // A map or list that cannot be normalized is stored as empty.
    setPrimitiveValue(slot, ValueCodec::normalized(AttributeType::Archived, value).value_or(QVariant()));
}

// Finds the relationship by its slot because the destination entity is needed to look the row up.
// A slot that belongs to no to-one relationship answers null, whereas setToOneAt asserts for it.
ManagedObject* ManagedObject::toOneAt(int slot) const {
    if (context_ == nullptr)
        return nullptr;
    const QVariant& value = primitiveValue(slot);
    if (!value.isValid())
        return nullptr;
    for (const RelationshipDescription& relationship : entity_->relationships)
        if (relationship.slot == slot)
            return context_->impl_->objectForRow(relationship.destinationIndex, value.toLongLong());
    return nullptr;
}

void ManagedObject::setToOneAt(int slot, ManagedObject* target) {
    DL_ASSERT(isValid(), "a change to a record that is no longer in its context");
    for (const RelationshipDescription& relationship : entity_->relationships) {
        if (relationship.slot == slot) {
            // Goes through setToOne and not setPrimitiveValue, so that in a one-to-one
            // relationship the other record's column is changed as well.
            context_->impl_->setToOne(this, relationship, target);
            return;
        }
    }
    DL_ASSERT(false, "setToOneAt: no relationship in this slot");
}

// A to-many relationship is not stored. It is the set of destination records whose inverse column
// holds this record's row, so each call runs a query, and fetchWhere writes pending changes first
// so that unsaved links count too.
QList<ManagedObject*> ManagedObject::toManyAt(int relationshipIndex) const {
    if (context_ == nullptr)
        return {};
    const RelationshipDescription& relationship = entity_->relationships[relationshipIndex];
    DL_ASSERT(relationship.toMany, "toManyAt: a to-one relationship");
    const EntityDescription& destination = context_->impl_->model.entityAt(relationship.destinationIndex);
    const RelationshipDescription& inverse = destination.relationships[relationship.inverseIndex];
    ValueCodec::Stored row;
    row.kind = ValueCodec::Stored::Kind::Integer;
    row.integer = row_;
    return context_->impl_->fetchWhere(
        destination, QStringLiteral("t0.") + SqlNames::quoted(inverse.name) + QStringLiteral(" = ?"), {row});
}
