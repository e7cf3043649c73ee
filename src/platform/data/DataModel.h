#pragma once

#include "platform/data/EntityDescription.h"
#include "platform/foundation/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

// The whole schema: every entity with its relationships resolved against each other. Immutable once
// built, so contexts on several threads share one model.
// Storage slots: attributes first in their order, then the to-one relationships in theirs.
class DataModel {
public:
    // A secondary index over columns of one entity (attributes or to-one relationships, in this order),
    // for the queries that filter, join or order on them. An index holds no data of its own: adding one
    // changes no record and nothing that travels between devices.
    struct IndexDescription {
        QString entity;
        QStringList keys;
        // Only records with every key set are indexed: for a link most records leave empty, the index
        // stays small and a record without it costs nothing to write. Still found by "key = value".
        bool onlyWhereSet = false;
        // Keys held in the order of their bytes rather than by their column's collation: for a value an
        // index only holds to be read (a decimal), so that a connection without our collations can still
        // write and check the index.
        QStringList inByteOrder;
        QString name() const; // "Transaction_account_date"
    };

    // A numbered step of the store's schema; steps run in order inside one transaction at open and
    // `user_version` records the last one applied. Step 1 is always "create every table of the model".
    // A later step drops the indexes it names (an earlier step's, or one every table of step 1 has), creates
    // its indexes, then runs `apply` when it has one. A dropped index's name may be used again.
    struct SchemaStep {
        int version = 0;
        QStringList droppedIndexes;
        QList<IndexDescription> indexes;
        std::function<bool(sqlite3* db, Error* error)> apply;
    };

    // Resolves destinations, inverses and slots; a broken description (unknown destination, missing or
    // mismatched inverse, an index over a key the entity does not have or under a name already taken)
    // is a programming error and asserts.
    explicit DataModel(QList<EntityDescription> entities, QList<SchemaStep> laterSteps = {});

    const QList<EntityDescription>& entities() const { return entities_; }
    const EntityDescription* entity(const QString& name) const; // nullptr when the model has no such entity
    const EntityDescription& entityAt(int index) const { return entities_[index]; }
    const QList<SchemaStep>& laterSteps() const { return laterSteps_; }
    int latestSchemaVersion() const;

    // SQL statements of schema step 1 (tables and indexes), for this model.
    QStringList creationStatements() const;
    // SQL statements dropping and creating the indexes of a later step.
    QStringList indexStatements(const SchemaStep& step) const;

private:
    QList<EntityDescription> entities_;
    QHash<QString, int> byName_;
    QList<SchemaStep> laterSteps_;
};
