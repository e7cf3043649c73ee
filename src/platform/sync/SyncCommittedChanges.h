#pragma once

#include "platform/sync/SyncChange.h"

#include <QSet>

// What the committed parts of a merge changed, each record named once: a delete wins over what came
// before it, an insert over an update.
class SyncCommittedChanges {
public:
    void add(const SyncChangedObjects& part);
    const SyncChangedObjects& lists() const { return lists_; }
    SyncChangedObjects takeLists() { return std::move(lists_); }

private:
    SyncChangedObjects lists_;
    QSet<SyncObjectKey> inserted_, updated_, deleted_;
};
