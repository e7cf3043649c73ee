#pragma once

#include "platform/data/EntityDescription.h"
#include "platform/data/ObjectID.h"
#include "platform/data/SlotValues.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class ObjectContext;

// A record of one entity, held by exactly one context (one object per row per context, so records are
// compared by identity). The context owns it: a pointer stays valid for the context's lifetime, also
// after the record is deleted or rolled back (it then answers isDeleted() or !isValid()).
// Values live in slots (attributes, then to-one relationships as target row ids); entity classes
// give them typed accessors. Setting a value marks the record changed, registers the undo step and is
// written to the store before the next fetch, count, aggregate or save of the context.
class ManagedObject {
public:
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    ObjectContext* managedObjectContext() const { return context_; }
    const EntityDescription& entity() const { return *entity_; }
    ObjectID objectID() const;
    qint64 rowID() const { return row_; }

    bool isInserted() const { return inserted_; } // inserted since the last save
    bool isDeleted() const { return deleted_; }   // deleted (saved or not)
    bool isValid() const { return context_ != nullptr && !invalid_; }
    bool hasChanges() const { return inserted_ || updated_ || deleted_; }

    // Called once when the record is inserted, after the defaults and any initial values are set.
    virtual void awakeFromInsert() {}
    // Called when the record is loaded from the store.
    virtual void awakeFromFetch() {}

    // The record's identity across devices: the cloudID attribute; Currency answers its code and
    // Global "Global".
    virtual QString cloudID() const;

    // Generic access by name, for code that works on any entity (sync, archives, dumps).
    // Attributes: values as described in EntityDescription.h. To-one relationships:
    // QVariant::fromValue<ManagedObject*> (invalid when empty). An unknown key asserts.
    QVariant valueForKey(const QString& key) const;
    void setValueForKey(const QString& key, const QVariant& value);
    ManagedObject* toOneForKey(const QString& key) const;
    void setToOneForKey(const QString& key, ManagedObject* target);
    // The same by position in the entity's attributes or relationships (a to-one one), for code that
    // reads every value of many records and looks the names up once.
    const QVariant& valueOfAttributeAt(int attributeIndex) const;
    ManagedObject* toOneOfRelationshipAt(int relationshipIndex) const;
    // Names of the attributes and to-one relationships changed since the last save.
    QStringList changedKeys() const;

    // Validation, run by the context at save. The base versions check every attribute and to-one
    // relationship (mandatory values missing: DLDataErrorDomain 1570 with "NSValidationErrorKey"; then
    // validateValue) and report through `error` by the merging convention of reportError. Subclasses
    // call the base and add their own record checks.
    virtual bool validateForInsert(std::optional<Error>& error);
    virtual bool validateForUpdate(std::optional<Error>& error);
    virtual bool validateForDelete(std::optional<Error>& error);
    // The per-attribute hook ("validateAmount:error:"); `value` is the attribute's current value.
    virtual bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error);

    // One 1560 error holding `error` first, then `original` (or, when it is a 1560 error itself, its
    // detailed errors, keeping its other user information entries).
    Error errorFromOriginalError_dl(const Error& original, const Error& error) const;
    // Stores `newError` in an empty slot, or merges it into the error already there.
    static void reportError(std::optional<Error>& slot, const Error& newError);

protected:
    ManagedObject() = default;

    // Slot access for entity classes.
    const QVariant& primitiveValue(int slot) const;
    void setPrimitiveValue(int slot, const QVariant& value);

    QString textAt(int slot) const;
    void setTextAt(int slot, const QString& value); // a null QString clears it
    Decimal decimalAt(int slot) const;              // absent reads as zero
    std::optional<Decimal> optionalDecimalAt(int slot) const;
    void setDecimalAt(int slot, const std::optional<Decimal>& value);
    Date dateAt(int slot) const; // absent reads as 1970-01-01
    std::optional<Date> optionalDateAt(int slot) const;
    void setDateAt(int slot, const std::optional<Date>& value);
    bool boolAt(int slot) const;
    void setBoolAt(int slot, bool value);
    qint64 integerAt(int slot) const; // absent reads as 0
    std::optional<qint64> optionalIntegerAt(int slot) const;
    void setIntegerAt(int slot, const std::optional<qint64>& value);
    QVariantMap mapAt(int slot) const;
    QVariantList listAt(int slot) const;
    void setArchivedAt(int slot, const QVariant& value); // a QVariantMap, a QVariantList or invalid

    ManagedObject* toOneAt(int slot) const;
    void setToOneAt(int slot, ManagedObject* target);
    template <class T> T* toOne(int slot) const { return static_cast<T*>(toOneAt(slot)); }
    // Records of a to-many relationship (by its index in the entity's relationships), in no order.
    QList<ManagedObject*> toManyAt(int relationshipIndex) const;
    template <class T> QList<T*> toMany(int relationshipIndex) const {
        QList<T*> result;
        const QList<ManagedObject*> all = toManyAt(relationshipIndex);
        result.reserve(all.size());
        for (ManagedObject* object : all)
            result.append(static_cast<T*>(object));
        return result;
    }

private:
    friend class ObjectContext;
    using SlotMask = SlotValues::Mask;

    static bool inMask(SlotMask mask, int slot) { return ((mask >> slot) & 1u) != 0; }
    static SlotMask maskOf(int slot) { return SlotMask(1) << slot; }
    SlotMask everySlot() const; // a mask of all the entity's slots

    ObjectContext* context_ = nullptr;
    const EntityDescription* entity_ = nullptr;
    qint64 row_ = 0;
    SlotValues values_;
    // Slot masks (an entity has at most SlotValues::kMaxSlots slots).
    SlotMask changed_ = 0; // changed since the last save
    SlotMask dirty_ = 0;   // changed since the record was last written into the store
    // Change capture is decided when a change is made, not at the save: slots changed while the
    // context's capture was on, and whether its insertion and deletion were made with capture on.
    SlotMask captured_ = 0;
    // The change feed: the slots changed since the main context last told its changes.
    SlotMask feedChanged_ = 0;
    bool insertCaptured_ = false;
    bool deleteCaptured_ = false;
    bool inserted_ = false;
    bool updated_ = false;
    bool deleted_ = false;
    bool invalid_ = false;
    bool inStore_ = false;   // its row exists in the store (saved, or written in the open transaction)
    bool committed_ = false; // its row exists in the store as of the last save
    bool needsWrite_ = false;
    bool registered_ = false; // in the context's list of changed records
    // Its identity was made for it when it was inserted (a new UUID of the time and 74 random bits) and
    // has not been set since: no other record can have it, so a save need not look for one.
    bool identityIsNew_ = false;
    // Touched since the main context last told its changes, and whether it was to be seen then.
    bool feedNoted_ = false;
    bool feedWasVisible_ = false;
};

Q_DECLARE_METATYPE(ManagedObject*)
