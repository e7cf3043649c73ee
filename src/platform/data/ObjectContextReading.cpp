/*
 * Runs the SELECTs and turns their rows into records, keeping one object per row of an entity.
 * objectForRow and fetchWhere flush the context's pending changes before they query, so that the
 * SQL sees them, and materialize then reuses the object found in identity or builds a new one. New
 * objects wait in awakeQueue until the statement is reset; only then does wakeFetched run their
 * hooks. readValues instead overwrites the values of an object that already exists, for
 * refreshObject and rollback.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

// Turning the store's rows into records, one record per row.

ManagedObject* ObjectContext::Impl::materialize(const EntityDescription& entity,
                                                const SqlStatement& statement, RepeatedTexts* texts) {
    const qint64 row = statement.intValue(0);
    QHash<qint64, ManagedObject*>& rows = identity[size_t(entity.index)];
    // A record already held is returned as it is, without reading the other columns, so its
    // unsaved changes survive a fetch.
    if (ManagedObject* known = rows.value(row))
        return known;
    // A row whose record was deleted here gives null, and fetchWhere leaves it out; objectForRow
    // returns the deleted object instead.
    if (graveyard[size_t(entity.index)].contains(row))
        return nullptr;
    ManagedObject* object = entity.makeObject();
    owned.emplace_back(object);
    object->context_ = owner;
    object->entity_ = &entity;
    object->row_ = row;
    // The columns after the row are the slots in order.
    SlotValues::Gathering values;
    // Column 0 is the row, then come the attributes, then the to-one relationships; a to-many has
    // no column. With two attributes the first to-one is column 3. The count moves on for a null
    // as well, or later values would land in the wrong slots.
    int column = 1;
    for (const AttributeDescription& attribute : entity.attributes) {
        if (texts != nullptr && attribute.type == AttributeType::Text && !statement.isNull(column))
            values.add(attribute.slot, texts->text(attribute.slot, statement.textView(column)));
        else
            values.add(attribute.slot, ValueCodec::fromColumn(attribute.type, statement, column));
        ++column;
    }
    for (const RelationshipDescription& relationship : entity.relationships) {
        if (relationship.toMany)
            continue;
        if (!statement.isNull(column))
            values.add(relationship.slot, QVariant(qint64(statement.intValue(column))));
        ++column;
    }
    object->values_.take(values);
    // inStore_ makes writeObject update the row rather than insert it; committed_ is what
    // requeueChanges sets inStore_ back to when the transaction is given up.
    object->inStore_ = true;
    object->committed_ = true;
    rows.insert(row, object);
    // Woken only once the statement is done with: a hook that fetches must not disturb the running one.
    awakeQueue.push_back(object);
    return object;
}

ManagedObject* ObjectContext::Impl::loadRow(const EntityDescription& entity, qint64 row) {
    SqlStatement* statement = db->cached(sql[size_t(entity.index)].selectByRow);
    DL_ASSERT(statement != nullptr, kStoreFailure);
    statement->bindInt(1, row);
    ManagedObject* object = statement->step() ? materialize(entity, *statement) : nullptr;
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    wakeFetched();
    return object;
}

// The queue is swapped out first because a hook may fetch and so push new records while the inner
// loop runs. Those are woken by the nested fetch, or by the next turn of the outer loop.
void ObjectContext::Impl::wakeFetched() {
    while (!awakeQueue.empty()) {
        std::vector<ManagedObject*> woken;
        woken.swap(awakeQueue);
        for (ManagedObject* object : woken)
            object->awakeFromFetch();
    }
}

ManagedObject* ObjectContext::Impl::objectForRow(int entityIndex, qint64 row) {
    if (row <= 0)
        return nullptr;
    if (ManagedObject* known = identity[size_t(entityIndex)].value(row))
        return known;
    if (ManagedObject* deleted = graveyard[size_t(entityIndex)].value(row))
        return deleted;
    QueryScope query(*this);
    flushOrAssert();
    return loadRow(model.entityAt(entityIndex), row);
}

bool ObjectContext::Impl::readValues(ManagedObject* object, bool keepChanges) {
    const EntityDescription& entity = *object->entity_;
    SqlStatement* statement = db->cached(sql[size_t(entity.index)].selectByRow);
    DL_ASSERT(statement != nullptr, kStoreFailure);
    statement->bindInt(1, object->row_);
    const bool found = statement->step();
    if (found) {
        int column = 1;
        for (const AttributeDescription& attribute : entity.attributes) {
            // With keepChanges, a slot marked in changed_ keeps its value, but its column is still
            // counted.
            if (!(keepChanges && ManagedObject::inMask(object->changed_, attribute.slot)))
                object->values_.set(attribute.slot,
                                    ValueCodec::fromColumn(attribute.type, *statement, column));
            ++column;
        }
        for (const RelationshipDescription& relationship : entity.relationships) {
            if (relationship.toMany)
                continue;
            if (!(keepChanges && ManagedObject::inMask(object->changed_, relationship.slot)))
                object->values_.set(relationship.slot, statement->isNull(column)
                                                           ? QVariant()
                                                           : QVariant(qint64(statement->intValue(column))));
            ++column;
        }
    }
    statement->reset();
    return found;
}

// whereSql becomes part of the statement's text and can refer to the table as t0. The bindings
// fill its parameters in order; SQLite numbers these from 1, so bindings[0] goes to parameter 1.
QList<ManagedObject*> ObjectContext::Impl::fetchWhere(const EntityDescription& entity,
                                                      const QString& whereSql,
                                                      const QList<ValueCodec::Stored>& bindings) {
    QueryScope query(*this);
    flushOrAssert();
    SqlStatement* statement =
        db->cached(QStringLiteral("SELECT %1 FROM %2 t0 WHERE %3")
                       .arg(sql[size_t(entity.index)].columns, SqlNames::quoted(entity.name), whereSql));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    for (qsizetype i = 0; i < bindings.size(); ++i)
        ValueCodec::bind(*statement, int(i) + 1, bindings[i]);
    QList<ManagedObject*> result;
    RepeatedTexts texts;
    while (statement->step())
        if (ManagedObject* object = materialize(entity, *statement, &texts))
            result.append(object);
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    wakeFetched();
    return result;
}

void ObjectContext::refreshObject(ManagedObject* object, bool keepChanges) {
    DL_ASSERT(object != nullptr && object->context_ == this, "refresh of a record of another context");
    if (object->invalid_ || object->deleted_ || !object->committed_)
        return;
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    if (!impl_->readValues(object, keepChanges)) {
        // Deleted by another context: it is gone here too.
        const auto entityIndex = size_t(object->entity_->index);
        // The row leaves identity without entering graveyard, so a later objectForRow asks the
        // store again rather than returning this object.
        impl_->identity[entityIndex].remove(object->row_);
        object->deleted_ = true;
        object->committed_ = false;
        object->inStore_ = false;
    }
}
