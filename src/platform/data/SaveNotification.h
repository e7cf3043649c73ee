#pragma once

#include "platform/data/ObjectID.h"

#include <QList>

class ObjectContext;

// What one successful save of a context changed, posted to every listener of the store after the commit
// (on the saving context's thread). Another context refreshes what it holds with
// ObjectContext::mergeChangesFromSave.
struct SaveNotification {
    const ObjectContext* context = nullptr; // the context that saved
    QList<ObjectID> inserted;
    QList<ObjectID> updated;
    QList<ObjectID> deleted;
};
