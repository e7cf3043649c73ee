#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class ManagedObject;

// How an attribute is held in memory and stored in its column.
enum class AttributeType {
    Text,     // QString; TEXT
    Decimal,  // Decimal; canonical decimal text, compared numerically by the DLDECIMAL collation
    Day,      // Date at 00:00 UTC; "YYYY-MM-DD"
    Instant,  // Date; milliseconds since the epoch, INTEGER
    Boolean,  // bool; 0 or 1
    Integer,  // qint64; INTEGER
    Archived, // QVariantMap or QVariantList of plain values; JSON text
};

// What deleting the source record does to the records at the other end of a relationship.
enum class DeleteRule {
    Nullify, // the other records stay; their link back is cleared
    Cascade, // the other records are deleted too
};

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::Text;
    bool optional = true;  // a mandatory attribute left absent fails validation with 1570
    QVariant defaultValue; // given to every new record before awakeFromInsert
    int slot = -1;         // index of the value in the record; resolved by DataModel
};

// A to-one relationship is a column holding the target's row id; a to-many relationship is the set of
// records whose inverse to-one points here, so it needs no storage of its own. A to-one relationship
// whose inverse is also to-one (Transaction.splitSet and SplitSet.transaction) keeps both columns in step.
struct RelationshipDescription {
    QString name;
    QString destinationEntity;
    QString inverseName;
    bool toMany = false;
    bool optional = true; // a mandatory to-one left empty fails validation with 1570
    DeleteRule deleteRule = DeleteRule::Nullify;
    int slot = -1;             // to-one only: index of the target's row id in the record
    int destinationIndex = -1; // resolved by DataModel
    int inverseIndex = -1;     // index of the inverse in the destination's relationships
};

// One entity: its name (also its table), its attributes and relationships, and how to make its objects.
struct EntityDescription {
    QString name;
    QList<AttributeDescription> attributes;
    QList<RelationshipDescription> relationships;
    std::function<ManagedObject*()> makeObject;
    int index = -1;       // position in the DataModel
    int slotCount = 0;    // attributes plus to-one relationships
    int cloudIDSlot = -1; // the identity's slot; -1 for an entity without one (resolved by DataModel)
    // A record inserted without a cloudID (none given with it, none set by awakeFromInsert) is given a
    // new one (CloudIdentity::newCloudID). The entity then has a text attribute "cloudID".
    bool givesCloudID = false;

    // Looked up by name; -1 when absent.
    int attributeIndex(const QString& name) const;
    int relationshipIndex(const QString& name) const;
    const AttributeDescription* attribute(const QString& name) const;
    const RelationshipDescription* relationship(const QString& name) const;
    bool hasCloudIDAttribute() const { return cloudIDSlot >= 0; }
};
