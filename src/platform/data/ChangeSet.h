#pragma once

#include "platform/data/ObjectID.h"

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>

struct SaveNotification;

// What changed in the records a context shows, by record identifier, between two deliveries of the change
// feed. The three parts are disjoint:
// - inserted: records there now that were not there before, or that came back (undo of a deletion): a
//   reader that holds one already reads it whole;
// - updated: records there before and after, each with the attributes and to-one relationships that
//   changed (to-many relationships are never named: a record joining or leaving one shows as a change of
//   its own to-one key);
// - deleted: records gone; a reader ignores one it never held.
struct ChangeSet {
    QSet<ObjectID> inserted;
    QHash<ObjectID, QSet<QString>> updated; // record -> the keys that changed
    QSet<ObjectID> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    bool operator==(const ChangeSet& other) const = default;

    // Takes in the changes that came after these, so that the set leads from the state before these to
    // the state after `later`: a deletion wins over everything before it, an insertion over updates.
    void unite(const ChangeSet& later);
    // What one save changed, from its notification (updated records without keys get an empty set).
    static ChangeSet fromSave(const SaveNotification& notification);
};

Q_DECLARE_METATYPE(ChangeSet)
