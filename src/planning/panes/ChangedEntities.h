#pragma once

#include "platform/data/ChangeSet.h"

#include <QHash>
#include <QSet>
#include <QString>

// Whether a change set touches what a pane shows: a record of one of the entities that came or went, or
// one whose shown keys changed. Each entity names its shown keys; an empty set means every key.
class ChangedEntities {
public:
    static bool touch(const ChangeSet& changes, const QHash<QString, QSet<QString>>& shownKeysByEntity) {
        for (const ObjectID& id : changes.inserted)
            if (shownKeysByEntity.contains(id.entityName()))
                return true;
        for (const ObjectID& id : changes.deleted)
            if (shownKeysByEntity.contains(id.entityName()))
                return true;
        for (auto updated = changes.updated.cbegin(); updated != changes.updated.cend(); ++updated) {
            const auto shown = shownKeysByEntity.constFind(updated.key().entityName());
            if (shown == shownKeysByEntity.cend())
                continue;
            // A change without keys may be any change.
            if (shown->isEmpty() || updated->isEmpty() || updated->intersects(*shown))
                return true;
        }
        return false;
    }
};
