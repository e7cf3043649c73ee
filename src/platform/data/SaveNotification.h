#pragma once

#include "platform/data/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class ObjectContext;

// What one successful save of a context changed, posted to every listener of the store after the commit
// (on the saving context's thread). Another context refreshes what it holds with
// ObjectContext::mergeChangesFromSave.
struct SaveNotification {
    const ObjectContext* context = nullptr; // the context that saved
    QList<ObjectID> inserted;
    QList<ObjectID> updated;
    QList<ObjectID> deleted;
    // The attributes and to-one relationships each updated record changed.
    QHash<ObjectID, QSet<QString>> updatedKeys;

    // Adds a later save's changes to these (the sync driver gathers a merge's several commits).
    void append(const SaveNotification& later) {
        inserted += later.inserted;
        updated += later.updated;
        deleted += later.deleted;
        for (auto it = later.updatedKeys.cbegin(); it != later.updatedKeys.cend(); ++it)
            updatedKeys[it.key()].unite(it.value());
    }
};
