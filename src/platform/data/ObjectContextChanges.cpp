/*
 * Turns edits to records into bookkeeping that a save, a query, the change feed and undo can each
 * work from. Value edits run through setSlot, while removeWithoutRules and resurrect undo each
 * other; insertNewObject, setToOne and deleteObject build on these. A change is noted for the
 * feed, marked on the record's flags and slot masks, then listed in `changed` and, where the store
 * must hear of it, in `writeQueue`. The inverse registered for undo calls the same functions,
 * which register their own inverse in turn, and that is what redo runs.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/foundation/Assert.h"

// Tracking what changed since the last save: inserts, values, relationships, deletions and their undo.

void ObjectContext::Impl::noteChanged(ManagedObject* object) {
    // The flag stands for membership of `changed`, so a record is listed once, in the order of
    // first change, without a search.
    if (!object->registered_) {
        object->registered_ = true;
        changed.push_back(object);
    }
}

void ObjectContext::Impl::queueWrite(ManagedObject* object) {
    // However many slots change before the queue is written, the record stands in it once.
    if (!object->needsWrite_) {
        object->needsWrite_ = true;
        writeQueue.push_back(object);
    }
}

void ObjectContext::Impl::setSlot(ManagedObject* object, int slot, const QVariant& value) {
    const QVariant& current = object->values_.at(slot);
    // An unchanged value leaves before any mark, feed note or undo action is made. The validity
    // test keeps none apart from a value that might compare equal to it.
    if (current == value && current.isValid() == value.isValid())
        return;
    noteSlotForFeed(object, slot);
    // A context that keeps no undo (an import's, the sync engine's) is spared a copy and an action per value.
    const bool undoable = owner->undo_.isUndoRegistrationEnabled();
    QVariant old;
    if (undoable)
        old = object->values_.exchange(slot, value);
    else
        object->values_.set(slot, value);
    // Assigning the identity clears the flag, so insertNewObject sets it only after its last hook
    // has run.
    if (slot == object->entity_->cloudIDSlot)
        object->identityIsNew_ = false;
    const ManagedObject::SlotMask bit = ManagedObject::maskOf(slot);
    object->changed_ |= bit;
    object->dirty_ |= bit;
    if (owner->captureEnabled_)
        object->captured_ |= bit;
    // A record not yet saved stays an insertion however often it is edited; updatedObjects relies
    // on the two being kept apart.
    if (!object->inserted_)
        object->updated_ = true;
    noteChanged(object);
    if (!object->deleted_)
        queueWrite(object);
    // If a slot goes from 3 to 5, undo calls setSlot with 3, which registers 5 as its own inverse.
    // The action holds a bare pointer, so the record must outlive it.
    if (undoable)
        owner->undo_.registerUndo([this, object, slot, old = std::move(old)] { setSlot(object, slot, old); });
}

void ObjectContext::Impl::setToOne(ManagedObject* object, const RelationshipDescription& relationship,
                                   ManagedObject* target) {
    // The column stores a row number alone, so a record of another context or entity would end up
    // naming an unrelated row.
    DL_ASSERT(target == nullptr ||
                  (target->context_ == owner && target->entity_->index == relationship.destinationIndex),
              "a relationship set to a record of another context or entity");
    ManagedObject* old =
        objectForRow(relationship.destinationIndex, object->values_.at(relationship.slot).toLongLong());
    if (old == target)
        return;
    // For a one to one pair, say A (row 1) holds X (row 10) and B (row 2) holds Y (row 20).
    // Setting A to Y writes 20 into A, clears X's column because it still says 1, clears B's
    // because it still says 20, and last writes 1 into Y.
    setSlot(object, relationship.slot, target ? QVariant(target->row_) : QVariant());
    const RelationshipDescription& inverse =
        model.entityAt(relationship.destinationIndex).relationships[relationship.inverseIndex];
    if (inverse.toMany)
        return; // the to-many side is the set of records pointing here: nothing more to keep in step
    // One to one: both columns name each other.
    if (old != nullptr && old->values_.at(inverse.slot).toLongLong() == object->row_)
        setSlot(old, inverse.slot, QVariant());
    if (target != nullptr) {
        // The target may already belong to another record, which has to let go first, or two
        // records would name the same target.
        ManagedObject* previous =
            objectForRow(object->entity_->index, target->values_.at(inverse.slot).toLongLong());
        if (previous != nullptr && previous != object &&
            previous->values_.at(relationship.slot).toLongLong() == target->row_)
            setSlot(previous, relationship.slot, QVariant());
        setSlot(target, inverse.slot, QVariant(object->row_));
    }
}

// Deletes this record alone, leaving related records as they are. deleteObject applies the delete
// rules around it, and undoing an insertion comes here directly.
void ObjectContext::Impl::removeWithoutRules(ManagedObject* object) {
    if (object->deleted_ || object->invalid_)
        return;
    noteForFeed(object, true);
    object->deleted_ = true;
    object->deleteCaptured_ = owner->captureEnabled_;
    const auto entityIndex = size_t(object->entity_->index);
    // Moving the record to the graveyard lets existingObject answer null for its row, rather than
    // load it again while the deletion is unsaved.
    identity[entityIndex].remove(object->row_);
    graveyard[entityIndex].insert(object->row_, object);
    noteChanged(object);
    queueWrite(object);
    owner->undo_.registerUndo([this, object] { resurrect(object); });
}

void ObjectContext::Impl::resurrect(ManagedObject* object) {
    if (!object->deleted_ || object->invalid_)
        return;
    noteForFeed(object, false);
    object->deleted_ = false;
    const auto entityIndex = size_t(object->entity_->index);
    graveyard[entityIndex].remove(object->row_);
    identity[entityIndex].insert(object->row_, object);
    if (!object->committed_ && !object->inserted_) {
        // Its deletion was saved: bringing it back inserts it again, with every value.
        object->inserted_ = true;
        object->insertCaptured_ = owner->captureEnabled_;
        object->changed_ = object->everySlot();
        object->captured_ = owner->captureEnabled_ ? object->everySlot() : 0;
    }
    noteChanged(object);
    // A row still in the store needs no write to come back. Once its removal has been written, the
    // record has to be queued to be put in again.
    if (!object->inStore_)
        queueWrite(object);
    owner->undo_.registerUndo([this, object] { removeWithoutRules(object); });
}

ManagedObject* ObjectContext::insertNewObject(const QString& entityName, const QVariantMap& initialValues) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "insert of an unknown entity");
    ManagedObject* object = entity->makeObject();
    // `owned` takes the new record at once; the other lists, the identity map and the undo actions
    // hold bare pointers to it.
    impl_->owned.emplace_back(object);
    object->context_ = this;
    object->entity_ = entity;
    object->row_ = impl_->allocateRow(*entity);
    object->values_.holdEverySlot(entity->slotCount);
    object->changed_ = object->everySlot();
    object->dirty_ = object->everySlot();
    object->captured_ = captureEnabled_ ? object->everySlot() : 0;
    // Defaults go straight into the values: every slot is already marked, and undoing the
    // insertion covers them.
    for (const AttributeDescription& attribute : entity->attributes)
        if (attribute.defaultValue.isValid()) // every slot already holds none
            object->values_.set(attribute.slot, attribute.defaultValue);
    // Set before the initial values, so that setSlot does not mark the new record as updated too.
    object->inserted_ = true;
    object->insertCaptured_ = captureEnabled_;
    impl_->noteForFeed(object, false);
    impl_->identity[size_t(entity->index)].insert(object->row_, object);
    impl_->noteChanged(object);
    impl_->queueWrite(object);
    if (undo_.isUndoRegistrationEnabled())
        undo_.registerUndo([impl = impl_.get(), object] { impl->removeWithoutRules(object); });
    {
        // The initial values belong to the insertion: undoing it undoes them too.
        for (auto value = initialValues.constBegin(); value != initialValues.constEnd(); ++value) {
            // A relationship's value must be a ManagedObject pointer wrapped in the variant; one
            // of an unrelated type reads as null and so as no target.
            if (entity->relationshipIndex(value.key()) >= 0)
                object->setToOneForKey(value.key(), value.value().value<ManagedObject*>());
            else
                object->setValueForKey(value.key(), value.value());
        }
    }
    // The hook runs after the initial values, so it can see what the caller gave.
    object->awakeFromInsert();
    // The identity counts as new only if the caller gave none and a default or the hook filled the
    // slot.
    if (entity->cloudIDSlot >= 0 && !initialValues.contains(QStringLiteral("cloudID")))
        object->identityIsNew_ = object->values_.at(entity->cloudIDSlot).isValid();
    return object;
}

void ObjectContext::deleteObject(ManagedObject* object) {
    DL_ASSERT(object != nullptr && object->context_ == this, "delete of a record of another context");
    if (object->deleted_ || object->invalid_)
        return;
    // Marking the record deleted before its relationships are followed ends the recursion when
    // cascades lead back to it.
    impl_->removeWithoutRules(object);
    const EntityDescription& entity = *object->entity_;
    for (qsizetype i = 0; i < entity.relationships.size(); ++i) {
        const RelationshipDescription& relationship = entity.relationships[i];
        const EntityDescription& destination = impl_->model.entityAt(relationship.destinationIndex);
        const RelationshipDescription& inverse = destination.relationships[relationship.inverseIndex];
        QList<ManagedObject*> targets;
        if (relationship.toMany) {
            targets = object->toManyAt(int(i));
        } else if (ManagedObject* target = object->toOneAt(relationship.slot)) {
            targets.append(target);
        }
        for (ManagedObject* target : targets) {
            if (target->deleted_)
                continue;
            // With an object at row 7, a cascade deletes each target in turn; any other rule
            // clears a target's to-one column if it still says 7. A to-many inverse has no column
            // to clear.
            if (relationship.deleteRule == DeleteRule::Cascade)
                deleteObject(target);
            else if (!inverse.toMany && target->values_.at(inverse.slot).toLongLong() == object->row_)
                impl_->setSlot(target, inverse.slot, QVariant());
        }
    }
}

bool ObjectContext::hasChanges() const {
    // A record both inserted and deleted since the last save cancels out: the store never has to
    // hear of it.
    for (const ManagedObject* object : impl_->changed)
        if (object->hasChanges() && !(object->inserted_ && object->deleted_))
            return true;
    return false;
}

QList<ManagedObject*> ObjectContext::insertedObjects() const {
    QList<ManagedObject*> result;
    for (ManagedObject* object : impl_->changed)
        if (object->inserted_ && !object->deleted_)
            result.append(object);
    return result;
}

QList<ManagedObject*> ObjectContext::updatedObjects() const {
    QList<ManagedObject*> result;
    for (ManagedObject* object : impl_->changed)
        if (object->updated_ && !object->inserted_ && !object->deleted_)
            result.append(object);
    return result;
}

QList<ManagedObject*> ObjectContext::deletedObjects() const {
    QList<ManagedObject*> result;
    // `committed_` leaves out records that were inserted and deleted again before a save.
    for (ManagedObject* object : impl_->changed)
        if (object->deleted_ && object->committed_)
            result.append(object);
    return result;
}

void ObjectContext::undo() {
    // The actions only note the records they touch; posting afterwards gives the feed the whole
    // undo as one change set.
    undo_.undo();
    impl_->postFeed();
}

void ObjectContext::redo() {
    undo_.redo();
    impl_->postFeed();
}
