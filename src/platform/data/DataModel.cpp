/*
 * Turns a list of entity descriptions into a resolved schema and writes the SQL that builds it.
 * The constructor works in passes: names to positions, then slots and destinations, then inverses,
 * then a replay of the index names through the later steps. Later passes read what earlier ones
 * filled in, so their order matters. The statement builders only read the result.
 */
#include "platform/data/DataModel.h"

#include "platform/data/SlotValues.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

#include <QSet>
#include <QStringList>

DataModel::DataModel(QList<EntityDescription> entities, QList<SchemaStep> laterSteps)
    : entities_(std::move(entities)), laterSteps_(std::move(laterSteps)) {
    for (qsizetype i = 0; i < entities_.size(); ++i) {
        DL_ASSERT(!byName_.contains(entities_[i].name), "two entities of one name");
        byName_.insert(entities_[i].name, int(i));
    }
    // Runs after all names are registered, because a relationship may point to an entity further
    // down the list, or to its own.
    for (qsizetype i = 0; i < entities_.size(); ++i) {
        EntityDescription& entity = entities_[i];
        entity.index = int(i);
        // One counter runs through attributes and then to-one relationships. Two attributes, one
        // to-one and one to-many relationship give slots 0, 1 and 2 and a slotCount of 3; the
        // to-many takes no slot.
        int slot = 0;
        for (AttributeDescription& attribute : entity.attributes)
            attribute.slot = slot++;
        for (RelationshipDescription& relationship : entity.relationships) {
            DL_ASSERT(byName_.contains(relationship.destinationEntity), "relationship to an unknown entity");
            relationship.destinationIndex = byName_.value(relationship.destinationEntity);
            if (!relationship.toMany)
                relationship.slot = slot++;
        }
        // `slot` is now the number of slots used, one past the last index, so an entity may fill
        // exactly kMaxSlots.
        DL_ASSERT(slot <= SlotValues::kMaxSlots, "an entity with more slots than a record can hold");
        entity.slotCount = slot;
        const AttributeDescription* identity = entity.attribute(QStringLiteral("cloudID"));
        entity.cloudIDSlot = identity ? identity->slot : -1;
        DL_ASSERT(!entity.givesCloudID || (identity != nullptr && identity->type == AttributeType::Text),
                  "an entity that gives cloudIDs without a text attribute to hold them");
    }
    for (EntityDescription& entity : entities_) {
        for (RelationshipDescription& relationship : entity.relationships) {
            const EntityDescription& destination = entities_[relationship.destinationIndex];
            relationship.inverseIndex = destination.relationshipIndex(relationship.inverseName);
            DL_ASSERT(relationship.inverseIndex >= 0, "relationship without its inverse");
            const RelationshipDescription& inverse = destination.relationships[relationship.inverseIndex];
            // The pair must agree in both directions: a relationship "account" of Transaction
            // whose inverse is "transactions" passes only if "transactions" names "account" as its
            // own inverse and Transaction as its destination.
            DL_ASSERT(inverse.inverseName == relationship.name && inverse.destinationEntity == entity.name,
                      "relationship whose inverse names another");
            // A to-many side is found through its inverse column, so one side must be to-one.
            DL_ASSERT(!(relationship.toMany && inverse.toMany),
                      "many-to-many relationships are not supported");
        }
    }
    // The names of the indexes that step 1 makes. They must be put together just as in
    // creationStatements, or the checks below would judge later steps against names the store does
    // not have.
    QSet<QString> indexNames;
    for (const EntityDescription& entity : entities_) {
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                indexNames.insert(entity.name + u'_' + relationship.name);
        if (entity.hasCloudIDAttribute())
            indexNames.insert(entity.name + QStringLiteral("_cloudID"));
    }
    // Step 1 is the creation itself, so the first later step must be 2 or more. Gaps are allowed:
    // versions 2 and 5 pass, while 2 and 2 fail.
    int previous = 1;
    for (const SchemaStep& step : laterSteps_) {
        DL_ASSERT(step.version > previous, "schema steps out of order");
        previous = step.version;
        // Drops are replayed before creations, in the order indexStatements writes them, so one
        // step can drop an index and make another under the same name.
        for (const QString& dropped : step.droppedIndexes) {
            DL_ASSERT(indexNames.contains(dropped), "a step drops an index that no step made");
            indexNames.remove(dropped);
        }
        for (const IndexDescription& index : step.indexes) {
            const EntityDescription* entity = this->entity(index.entity);
            DL_ASSERT(entity != nullptr, "an index on an unknown entity");
            DL_ASSERT(!index.keys.isEmpty(), "an index without keys");
            for (const QString& key : index.keys) {
                const RelationshipDescription* relationship = entity->relationship(key);
                // A to-many relationship has no column in this entity's table, so it cannot be
                // indexed.
                DL_ASSERT(entity->attribute(key) != nullptr ||
                              (relationship != nullptr && !relationship->toMany),
                          "an index over a key that is not a column of the entity");
            }
            // indexStatements looks at this list only while going through the keys, so a name
            // outside them would otherwise be ignored without notice.
            for (const QString& key : index.inByteOrder)
                DL_ASSERT(index.keys.contains(key), "a key in byte order that the index does not hold");
            DL_ASSERT(!indexNames.contains(index.name()), "two indexes of one name");
            indexNames.insert(index.name());
        }
    }
}

// The order of the keys is part of the name, but `onlyWhereSet` and `inByteOrder` are not: two
// indexes of one entity over the same keys in the same order clash even when those differ.
QString DataModel::IndexDescription::name() const {
    return entity + u'_' + keys.join(u'_');
}

// The pointer leads into the model's own list, so it must not be used after the model is gone.
const EntityDescription* DataModel::entity(const QString& name) const {
    const auto found = byName_.constFind(name);
    return found == byName_.constEnd() ? nullptr : &entities_[found.value()];
}

// A model without later steps is at version 1, the creation step.
int DataModel::latestSchemaVersion() const {
    int version = 1;
    for (const SchemaStep& step : laterSteps_)
        version = std::max(version, step.version);
    return version;
}

QStringList DataModel::creationStatements() const {
    QStringList statements;
    for (const EntityDescription& entity : entities_) {
        // AUTOINCREMENT keeps SQLite from giving a deleted record's row id to a new one, which
        // ChangeSet::fromSave counts on when a notification names a record in several lists.
        QStringList columns{
            QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(SqlNames::primaryKey())};
        for (const AttributeDescription& attribute : entity.attributes)
            columns.append(SqlNames::quoted(attribute.name) + u' ' + SqlNames::columnType(attribute.type));
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                columns.append(SqlNames::quoted(relationship.name) + QStringLiteral(" INTEGER"));
        // The table comes before its indexes, because SQLite cannot index a table that does not
        // exist yet.
        statements.append(QStringLiteral("CREATE TABLE %1 (%2)")
                              .arg(SqlNames::quoted(entity.name), columns.join(QStringLiteral(", "))));
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                      .arg(SqlNames::quoted(entity.name + u'_' + relationship.name),
                                           SqlNames::quoted(entity.name),
                                           SqlNames::quoted(relationship.name)));
        if (entity.hasCloudIDAttribute())
            statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (\"cloudID\")")
                                  .arg(SqlNames::quoted(entity.name + QStringLiteral("_cloudID")),
                                       SqlNames::quoted(entity.name)));
    }
    return statements;
}

QStringList DataModel::indexStatements(const SchemaStep& step) const {
    QStringList statements;
    // IF EXISTS lets the step go on when the store no longer has the index.
    for (const QString& dropped : step.droppedIndexes)
        statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(SqlNames::quoted(dropped)));
    for (const IndexDescription& index : step.indexes) {
        QStringList columns;
        QStringList set;
        // Both lists follow the order of the keys. Keys "account" and "date" with "date" in byte
        // order give the columns account, date COLLATE BINARY; with `onlyWhereSet` the statement
        // ends in WHERE account IS NOT NULL AND date IS NOT NULL.
        for (const QString& key : index.keys) {
            columns.append(SqlNames::quoted(key) +
                           (index.inByteOrder.contains(key) ? QStringLiteral(" COLLATE BINARY") : QString()));
            set.append(SqlNames::quoted(key) + QStringLiteral(" IS NOT NULL"));
        }
        QString statement = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                .arg(SqlNames::quoted(index.name()), SqlNames::quoted(index.entity),
                                     columns.join(QStringLiteral(", ")));
        if (index.onlyWhereSet)
            statement += QStringLiteral(" WHERE ") + set.join(QStringLiteral(" AND "));
        statements.append(statement);
    }
    return statements;
}
