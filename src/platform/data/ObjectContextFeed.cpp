/*
 * Works out what the main context's observers should hear by comparing each touched record's
 * visibility before and after. Notes gather in `feedTouched` as edits happen, and takeFeedChanges
 * later turns them into inserted, updated and deleted ids and clears them for the next round. When
 * another context saves, mergeChangesFromSave brings the records held here up to date, and
 * postFeed joins that save's news to this context's own. Contexts other than the main one take no
 * notes and post nothing.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContextImpl.h"

#include <QSet>

// Telling the change feed what changed, here and in other contexts' saves merged here.

bool ObjectContext::Impl::tracksFeed() const {
    return owner == ObjectContext::mainContext();
}

void ObjectContext::Impl::noteForFeed(ManagedObject* object, bool wasVisible) {
    // The first note of a round stands: later changes must not overwrite the visibility the record
    // had at the last post.
    if (object->feedNoted_ || !tracksFeed())
        return;
    object->feedNoted_ = true;
    object->feedWasVisible_ = wasVisible;
    object->feedChanged_ = 0;
    feedTouched.push_back(object);
}

void ObjectContext::Impl::noteSlotForFeed(ManagedObject* object, int slot) {
    noteForFeed(object, !object->deleted_ && !object->invalid_);
    if (object->feedNoted_)
        object->feedChanged_ |= ManagedObject::maskOf(slot);
}

ChangeSet ObjectContext::Impl::takeFeedChanges() {
    ChangeSet changes;
    for (ManagedObject* object : feedTouched) {
        // A record inserted and then deleted in one round was invisible before and is invisible
        // now, so it matches no branch and is not reported. One deleted and brought back is
        // visible both times and counts as updated only if a slot changed.
        const bool visible = !object->deleted_ && !object->invalid_;
        if (visible && !object->feedWasVisible_) {
            changes.inserted.insert(object->objectID());
        } else if (!visible && object->feedWasVisible_) {
            changes.deleted.insert(object->objectID());
        } else if (visible) {
            QSet<QString> keys;
            const QStringList& names = slotKeys[size_t(object->entity_->index)];
            // The position in `names` is the slot number, which ties each mask bit to its key. A
            // value changed and then set back is still reported, since bits are only added.
            for (qsizetype slot = 0; slot < names.size(); ++slot)
                if (ManagedObject::inMask(object->feedChanged_, int(slot)))
                    keys.insert(names[slot]);
            if (!keys.isEmpty())
                changes.updated.insert(object->objectID(), keys);
        }
        object->feedNoted_ = false;
        object->feedChanged_ = 0;
    }
    feedTouched.clear();
    return changes;
}

void ObjectContext::Impl::postFeed(const ChangeSet& merged) {
    ChangeSet changes = takeFeedChanges();
    if (!tracksFeed())
        return;
    changes.unite(merged);
    ChangeFeed::shared().post(changes);
}

void ObjectContext::mergeChangesFromSave(const SaveNotification& notification) {
    if (notification.context == this)
        return;
    auto held = [this](const ObjectID& id) -> ManagedObject* {
        // Row numbers mean something only within one store, so ids from another are passed over. A
        // record not held here needs no refresh.
        if (id.storeIdentifier() != impl_->storeId)
            return nullptr;
        const EntityDescription* entity = impl_->model.entity(id.entityName());
        return entity ? impl_->identity[size_t(entity->index)].value(id.rowID()) : nullptr;
    };
    ChangeSet merged;
    // Worked out before the loops below refresh or drop records, because it reads their `changed_`
    // masks and the identity map.
    if (impl_->tracksFeed())
        merged = mergedChanges(notification);
    {
        Impl::QueryScope query(*impl_); // the refreshes share one writing of this context's changes
        for (const ObjectID& id : notification.updated)
            if (ManagedObject* object = held(id))
                refreshObject(object, true);
        for (const ObjectID& id : notification.deleted) {
            if (ManagedObject* object = held(id)) {
                // The row is already gone from the store, so the record is neither queued nor
                // given an undo action. The feed learns of it through `merged`.
                impl_->identity[size_t(object->entity_->index)].remove(object->row_);
                object->deleted_ = true;
                object->committed_ = false;
                object->inStore_ = false;
            }
        }
    }
    impl_->postFeed(merged);
}

ChangeSet ObjectContext::mergedChanges(const SaveNotification& notification) const {
    // Keys another context changed are news here unless this context's own unsaved values hide them. An
    // arrival, or a record gone, is news as that alone. Each record is hashed once or twice: a large
    // import's arrivals are taken in on the main thread.
    ChangeSet merged;
    auto ours = [this](const ObjectID& id) { return id.storeIdentifier() == impl_->storeId; };
    merged.inserted.reserve(notification.inserted.size());
    for (const ObjectID& id : notification.inserted)
        if (ours(id))
            merged.inserted.insert(id);
    for (const ObjectID& id : notification.deleted)
        if (ours(id)) {
            // An id both inserted and deleted in the save is told as a deletion only.
            merged.inserted.remove(id);
            merged.deleted.insert(id);
        }
    for (const ObjectID& id : notification.updated) {
        const EntityDescription* entity = impl_->model.entity(id.entityName());
        if (!ours(id) || entity == nullptr || merged.inserted.contains(id) || merged.deleted.contains(id))
            continue;
        const QStringList& names = impl_->slotKeys[size_t(entity->index)];
        const auto known = notification.updatedKeys.constFind(id);
        // Without a list of keys for the record, every key counts as changed.
        QSet<QString> keys = known != notification.updatedKeys.cend()
                                 ? known.value()
                                 : QSet<QString>(names.cbegin(), names.cend());
        // If the save changed two keys and this context holds an unsaved value for one, only the
        // other is news; if it holds both, nothing is told of the record.
        if (const ManagedObject* object = impl_->identity[size_t(entity->index)].value(id.rowID()))
            for (qsizetype slot = 0; slot < names.size(); ++slot)
                if (ManagedObject::inMask(object->changed_, int(slot)))
                    keys.remove(names[slot]);
        if (!keys.isEmpty())
            merged.updated[id].unite(keys);
    }
    return merged;
}
