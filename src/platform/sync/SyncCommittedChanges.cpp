/*
 * Folds the changes of successive parts into one set of lists, with the sets answering membership
 * quickly and the lists keeping order.
 */
#include "platform/sync/SyncCommittedChanges.h"

void SyncCommittedChanges::add(const SyncChangedObjects& part) {
    for (const SyncObjectKey& key : part.deleted) {
        if (inserted_.remove(key))
            lists_.inserted.removeOne(key);
        if (updated_.remove(key))
            lists_.updated.removeOne(key);
        if (!deleted_.contains(key)) {
            deleted_.insert(key);
            lists_.deleted.append(key);
        }
    }
    // A record written after its delete leaves the deleted list. One already listed as inserted or
    // updated stays where it is, so insert then update remains an insert.
    const auto written = [&](const SyncObjectKey& key, bool insert) {
        if (deleted_.remove(key))
            lists_.deleted.removeOne(key);
        if (inserted_.contains(key) || updated_.contains(key))
            return;
        (insert ? inserted_ : updated_).insert(key);
        (insert ? lists_.inserted : lists_.updated).append(key);
    };
    for (const SyncObjectKey& key : part.inserted)
        written(key, true);
    for (const SyncObjectKey& key : part.updated)
        written(key, false);
}
