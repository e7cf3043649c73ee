#include "platform/data/ChangeSet.h"

#include "platform/data/SaveNotification.h"

void ChangeSet::unite(const ChangeSet& later) {
    if (isEmpty()) {
        // A large import's arrivals pass through here on the main thread: taken whole, not one by one.
        inserted = later.inserted;
    } else {
        inserted.reserve(inserted.size() + later.inserted.size());
        for (const ObjectID& id : later.inserted) {
            deleted.remove(id);
            updated.remove(id);
            inserted.insert(id);
        }
    }
    for (auto it = later.updated.cbegin(); it != later.updated.cend(); ++it) {
        if (inserted.contains(it.key()) || deleted.contains(it.key()))
            continue;
        updated[it.key()].unite(it.value());
    }
    for (const ObjectID& id : later.deleted) {
        inserted.remove(id);
        updated.remove(id);
        deleted.insert(id);
    }
}

ChangeSet ChangeSet::fromSave(const SaveNotification& notification) {
    ChangeSet changes;
    for (const ObjectID& id : notification.updated)
        changes.updated[id].unite(notification.updatedKeys.value(id));
    ChangeSet later;
    later.inserted = QSet<ObjectID>(notification.inserted.cbegin(), notification.inserted.cend());
    later.deleted = QSet<ObjectID>(notification.deleted.cbegin(), notification.deleted.cend());
    // Rows are never used twice, so a record a notification names in several lists went through them in
    // the order insert, update, delete.
    changes.unite(later);
    return changes;
}
