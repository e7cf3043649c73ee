#pragma once

#include "platform/data/EntityDescription.h"
#include "platform/foundation/Error.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

// The whole schema: every entity with its relationships resolved against each other. Immutable once
// built, so contexts on several threads share one model.
// Storage slots: attributes first in their order, then the to-one relationships in theirs.
class DataModel {
public:
    // A numbered step of the store's schema; steps run in order inside one transaction at open and
    // `user_version` records the last one applied. Step 1 is always "create every table of the model".
    struct SchemaStep {
        int version = 0;
        std::function<bool(sqlite3* db, Error* error)> apply;
    };

    // Resolves destinations, inverses and slots; a broken description (unknown destination, missing or
    // mismatched inverse) is a programming error and asserts.
    explicit DataModel(QList<EntityDescription> entities, QList<SchemaStep> laterSteps = {});

    const QList<EntityDescription>& entities() const { return entities_; }
    const EntityDescription* entity(const QString& name) const; // nullptr when the model has no such entity
    const EntityDescription& entityAt(int index) const { return entities_[index]; }
    const QList<SchemaStep>& laterSteps() const { return laterSteps_; }
    int latestSchemaVersion() const;

    // SQL statements of schema step 1 (tables and indexes), for this model.
    QStringList creationStatements() const;

private:
    QList<EntityDescription> entities_;
    QHash<QString, int> byName_;
    QList<SchemaStep> laterSteps_;
};
