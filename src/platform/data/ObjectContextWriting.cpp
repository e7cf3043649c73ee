/*
 * Brings the store's rows in line with the changed records by working through writeQueue in order.
 * For each record writeObject picks a DELETE, an INSERT or an UPDATE from deleted_ and inStore_,
 * and bindSlot supplies the values. The writes stay in the open transaction: commitChanges commits
 * them, or releaseTransactionKeepingChanges takes them back and queues the records again.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

// Writing the records' changes into the open transaction, one SQL row each.

bool ObjectContext::Impl::writeObject(ManagedObject* object, Error* error) {
    object->needsWrite_ = false;
    if (object->invalid_)
        return true;
    EntitySql& text = sql[size_t(object->entity_->index)];
    const EntityDescription& entity = *object->entity_;
    SqlStatement* statement = nullptr;
    if (object->deleted_) {
        // A record inserted and deleted between two flushes never had a row, so there is nothing
        // to remove.
        if (!object->inStore_)
            return true;
        statement = db->cached(text.remove);
        if (statement == nullptr)
            return false;
        statement->bindInt(1, object->row_);
    } else if (!object->inStore_) {
        // The statement is kept with the entity's SQL, which spares a cache lookup for every
        // record inserted.
        if (text.insertStatement != nullptr)
            text.insertStatement->reset(); // as the cache hands it out
        else
            text.insertStatement = db->cached(text.insert);
        statement = text.insertStatement;
        if (statement == nullptr)
            return false;
        statement->bindInt(1, object->row_);
        // Parameter 1 is the row, so the slots start at 2: with three attributes they take 2 to 4
        // and the first to-one takes 5.
        int index = 2;
        for (const AttributeDescription& attribute : entity.attributes)
            bindSlot(*statement, index++, *object, attribute.slot);
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                bindSlot(*statement, index++, *object, relationship.slot);
    } else {
        // Only the values changed here: another context's changes to the other values stay.
        QStringList assignments;
        // Runs parallel to assignments: the slot at position i fills the parameter of assignment
        // i.
        QList<int> changedSlots;
        for (const AttributeDescription& attribute : entity.attributes)
            if (ManagedObject::inMask(object->dirty_, attribute.slot)) {
                assignments.append(SqlNames::quoted(attribute.name) + QStringLiteral(" = ?"));
                changedSlots.append(attribute.slot);
            }
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany && ManagedObject::inMask(object->dirty_, relationship.slot)) {
                assignments.append(SqlNames::quoted(relationship.name) + QStringLiteral(" = ?"));
                changedSlots.append(relationship.slot);
            }
        // dirty_ holds what changed since the last write, while changed_ lasts until the commit,
        // so a queued record may have nothing left to write.
        if (changedSlots.isEmpty())
            return true;
        statement = db->cached(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                   .arg(SqlNames::quoted(entity.name), assignments.join(QStringLiteral(", ")),
                                        SqlNames::primaryKey()));
        if (statement == nullptr)
            return false;
        int index = 1;
        for (int slot : changedSlots)
            bindSlot(*statement, index++, *object, slot);
        // After the loop index is one past the last value, which is the WHERE parameter: two
        // changed slots take 1 and 2, the row 3.
        statement->bindInt(index, object->row_);
    }
    statement->step();
    const bool ok = !statement->failed();
    statement->reset();
    if (!ok) {
        if (error != nullptr)
            *error = db->makeError(
                134030, QStringLiteral("A record could not be written: %1").arg(db->lastErrorMessage()));
        // flush leaves the failed record in the queue, so it is marked as waiting again.
        object->needsWrite_ = true;
        return false;
    }
    object->inStore_ = !object->deleted_;
    object->dirty_ = 0;
    return true;
}

// Slots below the attribute count are attributes, the rest relationships: with four attributes,
// slot 4 is the first relationship. A to-one is stored as its target's row, and an invalid
// QVariant as NULL.
void ObjectContext::Impl::bindSlot(SqlStatement& statement, int index, const ManagedObject& object,
                                   int slot) {
    const QVariant& value = object.values_.at(slot);
    if (slot < object.entity_->attributes.size()) {
        ValueCodec::bindValue(statement, index, object.entity_->attributes[slot].type, value);
    } else if (value.isValid()) {
        statement.bindInt(index, value.toLongLong());
    } else {
        statement.bindNull(index);
    }
}

bool ObjectContext::Impl::flush(Error* error) {
    if (writeQueue.empty())
        return true;
    if (!beginTransaction(error))
        return false;
    size_t done = 0;
    for (; done < writeQueue.size(); ++done) {
        if (!writeObject(writeQueue[done], error)) {
            // Only the records already written leave the queue. If the third of five fails, done
            // is 2, and the next flush starts with that third record.
            writeQueue.erase(writeQueue.begin(), writeQueue.begin() + qsizetype(done));
            return false;
        }
    }
    writeQueue.clear();
    return true;
}

void ObjectContext::Impl::flushOrAssert() {
    Error error;
    DL_ASSERT(flush(&error), "the store could not take the context's changes");
}

// The caller must have begun the transaction through ObjectContext; one opened by flush for a
// query does not set explicitTransaction.
bool ObjectContext::writePendingChanges(Error* error) {
    DL_ASSERT(impl_->explicitTransaction, "writePendingChanges: no transaction begun");
    return impl_->flush(error);
}
