#pragma once

#include "platform/foundation/Error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What the engine knows of the data model: entities, their attributes with types, and their to-one
// relationships with the target entity. To-many sides never travel; they follow from their inverse.
// Values travel in a lossless JSON form fixed by the type:
//   Decimal  canonical text ("-12.5")          Day      "YYYY-MM-DD"
//   Boolean  true / false                      Integer  decimal text of a 64-bit integer ("42")
//   Text     a string                          Instant  decimal text of milliseconds since 1970 UTC
//   Json     any JSON (archived attributes)    to-one   the target's global identifier, a string
// and null for an absent value of any type.
enum class SyncAttributeType { Text, Decimal, Day, Boolean, Integer, Instant, Json };

struct SyncAttribute {
    QString name;
    SyncAttributeType type = SyncAttributeType::Text;
};

struct SyncRelationship {
    QString name;
    QString targetEntity;
};

struct SyncEntity {
    QString name;
    QList<SyncAttribute> attributes;
    QList<SyncRelationship> toOne;

    const SyncAttribute* attribute(const QString& name) const;
    const SyncRelationship* relationship(const QString& name) const;
};

class SyncSchema {
public:
    SyncSchema() = default;
    explicit SyncSchema(QList<SyncEntity> entities);

    const SyncEntity* entity(const QString& name) const;
    const QList<SyncEntity>& entities() const { return entities_; }
    // 0 for an entity without to-one relationships, else one more than its targets' rank: applying
    // records in rank order puts every relationship's target in place before the records that point to it.
    int rank(const QString& entity) const { return ranks_.value(entity, 0); }
    // The entities in rank order: a baseline written in this order has every target before the
    // records that point to it.
    QStringList entitiesByRank() const;

    // Checks one change's values before they are used: every key names an attribute or a to-one
    // relationship of the entity, and every value has the form of its type. Returns a description of
    // the first fault, or nothing when all is well.
    std::optional<QString> checkValues(const QString& entity, const QJsonObject& values) const;

    static constexpr int maxTextLength = 1 << 20;

private:
    QList<SyncEntity> entities_;
    QMap<QString, int> index_;
    QMap<QString, int> ranks_;
};
