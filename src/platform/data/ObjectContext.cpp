/*
 * Keeps records in step with an SQLite store: queries make records from rows, changes gather in
 * memory, and a save commits them in one transaction. A row has one object at a time: identity
 * finds live records, graveyard those whose deletion is not saved. setSlot, removeWithoutRules and
 * resurrect mark a record, queue its write and register the undo. Queries flush that queue first,
 * so that SQL sees unsaved changes, in a transaction that endQueries takes back unless it was
 * begun explicitly. commitChanges validates, flushes, checks identities, captures and commits;
 * listeners and the change feed are told afterwards.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ChangeFeed.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/ObjectContextImpl.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/QueryCompiler.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace {
// Atomic because it can be read on one thread while another sets it. The context is not owned
// through this pointer; its destructor clears it.
std::atomic<ObjectContext*> mainContextPointer{nullptr};

const char* kStoreFailure = "the store could not carry out a fetch";

// The query of a fetch request: its predicate and order compiled first, so that the joins they need
// are known when the FROM clause is written.
QString selectText(QueryCompiler& compiler, const QString& columns, const FetchRequest& request) {
    const QString where = request.predicate ? compiler.condition(*request.predicate) : QStringLiteral("1");
    const QString order = compiler.orderBy(request.sortDescriptors);
    QString text =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(columns, compiler.from(), where, order);
    // SQLite takes OFFSET only after LIMIT, and a negative limit means none. An offset of 20
    // without a limit thus becomes LIMIT -1 OFFSET 20.
    if (request.fetchLimit > 0 || request.fetchOffset > 0)
        text += QStringLiteral(" LIMIT %1 OFFSET %2")
                    .arg(request.fetchLimit > 0 ? request.fetchLimit : -1)
                    .arg(request.fetchOffset);
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Impl

ObjectContext::Impl::Impl(std::unique_ptr<SqlConnection> connection, const DataModel& dataModel,
                          QString storeIdentifier)
    : db(std::move(connection)), model(dataModel), storeId(std::move(storeIdentifier)) {
    // A page cache of up to 64 MB (taken as it is needed) holds the pages a large save (its rows and the
    // indexes of their tables, changed at scattered places) or fetch touches,
    // so a big import neither spills changed pages into the log before its commit nor reads pages twice.
    db->execute("PRAGMA cache_size = -65536");
    // The containers below are indexed by the entity's index in the model. A nextRow of 0 means
    // that no rows are reserved, which works because rows handed out start at 1.
    const qsizetype count = model.entities().size();
    identity.resize(size_t(count));
    graveyard.resize(size_t(count));
    nextRow.assign(size_t(count), 0);
    reservedUpTo.assign(size_t(count), 0);
    reserveBlock.assign(size_t(count), 8);
    for (const EntityDescription& entity : model.entities()) {
        // The order of these names, attributes first and then to-one relationships, is a contract:
        // the insert statement, the select columns, writeObject, materialize and readValues all
        // count columns in this order. Changing it in one place would put values into the wrong
        // slots.
        QStringList names;
        for (const AttributeDescription& attribute : entity.attributes)
            names.append(SqlNames::quoted(attribute.name));
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                names.append(SqlNames::quoted(relationship.name));
        // Names by slot, for the change feed, which keeps its changes as slot masks and has to
        // tell them as keys.
        QStringList keys(entity.slotCount);
        for (const AttributeDescription& attribute : entity.attributes)
            keys[attribute.slot] = attribute.name;
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                keys[relationship.slot] = relationship.name;
        slotKeys.push_back(keys);
        EntitySql text;
        QStringList qualified{QStringLiteral("t0.") + SqlNames::primaryKey()};
        for (const QString& name : names)
            qualified.append(QStringLiteral("t0.") + name);
        const QString table = SqlNames::quoted(entity.name);
        text.columns = qualified.join(QStringLiteral(", "));
        // One placeholder more than there are names, for the row number in front. Two attributes
        // and one to-one relationship give three names and four placeholders.
        QStringList placeholders(names.size() + 1, QStringLiteral("?"));
        text.insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                          .arg(table, SqlNames::primaryKey(), names.join(QStringLiteral(", ")),
                               placeholders.join(QStringLiteral(", ")));
        // Without columns the general text would leave a comma with nothing after it, so an entity
        // with neither attributes nor to-one relationships gets its own statement.
        if (names.isEmpty())
            text.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, SqlNames::primaryKey());
        text.remove = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, SqlNames::primaryKey());
        text.selectByRow = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.%3 = ?")
                               .arg(text.columns, table, SqlNames::primaryKey());
        sql.push_back(text);
    }
}

// Does nothing when a transaction is already open, so callers need not ask first. IMMEDIATE takes
// the write lock at the start, so a wait for another writer happens here and not in the middle of
// the writes.
bool ObjectContext::Impl::beginTransaction(Error* error) {
    if (inTransaction)
        return true;
    // The savepoint marks where this context's own writes begin, so that a failed save can take them
    // back while keeping the row reservations made since (see releaseTransactionKeepingChanges).
    if (!db->execute("BEGIN IMMEDIATE", error))
        return false;
    if (!db->execute("SAVEPOINT dl_changes", error)) {
        // inTransaction is still false here, so nothing later would close the transaction; it has
        // to be ended before returning.
        db->execute("ROLLBACK");
        return false;
    }
    inTransaction = true;
    return true;
}

// Resets the flags only; the SQL transaction must already be committed or rolled back when this is
// called.
void ObjectContext::Impl::endTransactionState() {
    inTransaction = false;
    explicitTransaction = false;
    reservedInTransaction = false;
}

void ObjectContext::Impl::endQueries() {
    // The changes stay in the records, to be written again by the next query or the save; meanwhile other
    // contexts and the sync engine write freely.
    if (inTransaction && !explicitTransaction)
        releaseTransactionKeepingChanges();
}

// Raises the table's entry in sqlite_sequence to at least `last`. The max() keeps a higher number
// written by another context, so a reservation cannot be lowered.
bool ObjectContext::Impl::writeSequence(const EntityDescription& entity, qint64 last) {
    SqlStatement* update =
        db->cached(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
    if (update == nullptr)
        return false;
    update->bindInt(1, last);
    update->bindText(2, entity.name);
    update->step();
    bool ok = !update->failed();
    // sqlite_sequence has no row for a table until something has been inserted into it, and no
    // unique key that an upsert could use. The number of rows the update changed tells whether the
    // entry has to be added; it must be read before another statement writes.
    const bool found = sqlite3_changes(db->handle()) > 0;
    update->reset();
    if (ok && !found) {
        SqlStatement* insert =
            db->cached(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
        ok = insert != nullptr;
        if (ok) {
            insert->bindText(1, entity.name);
            insert->bindInt(2, last);
            insert->step();
            ok = !insert->failed();
            insert->reset();
        }
    }
    return ok;
}

// On success this context may hand out the rows from nextRow to reservedUpTo. The start lies above
// the table's sequence, above its highest row and not below atLeast. With a sequence of 40, a
// highest row of 38 and a count of 16, the range is 41 to 56.
bool ObjectContext::Impl::reserveRows(const EntityDescription& entity, qint64 atLeast, qint64 count) {
    // Rows are reserved in the table's sequence, committed at once when no transaction is open, so that
    // other contexts never take a row this context has handed out, and no row of a deleted record is
    // ever used again (an identifier kept elsewhere must not find another record).
    const bool own = !inTransaction;
    if (own && !db->execute("BEGIN IMMEDIATE"))
        return false;
    // Inside an open transaction the reservation is not committed yet. The flag tells
    // releaseTransactionKeepingChanges that it must be kept when the other writes are taken back.
    if (!own)
        reservedInTransaction = true;
    SqlStatement* current = db->cached(
        QStringLiteral("SELECT max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = ?), 0), "
                       "coalesce((SELECT max(%1) FROM %2), 0))")
            .arg(SqlNames::primaryKey(), SqlNames::quoted(entity.name)));
    bool ok = current != nullptr;
    qint64 first = atLeast;
    if (ok) {
        current->bindText(1, entity.name);
        ok = current->step();
        if (ok)
            first = std::max(first, qint64(current->intValue(0)) + 1);
        current->reset();
    }
    const qint64 last = first + count - 1;
    ok = ok && writeSequence(entity, last);
    // The second operand matters: a ROLLBACK that succeeds must not turn a failed reservation into
    // a success.
    if (own)
        ok = db->execute(ok ? "COMMIT" : "ROLLBACK") && ok;
    if (!ok)
        return false;
    // Set only after the commit has succeeded, or inside the open transaction, so a failed attempt
    // leaves the old range as it was.
    nextRow[size_t(entity.index)] = first;
    reservedUpTo[size_t(entity.index)] = last;
    return true;
}

// Answers an identity that more than one row holds, or nothing. It must run after the flush: the
// new records are then in the table themselves, which is why a count of 1 is fine and only more
// than 1 means a duplicate.
std::optional<QString> ObjectContext::Impl::duplicateIdentity(const EntityDescription& entity,
                                                              const QSet<QString>& identities) {
    // Each new identity is looked up in the entity's cloudID index, so a save costs what it wrote, not
    // what the table holds; a save that gave many records of a small table their identities (a bulk
    // insert) reads the index once instead.
    const QString table = SqlNames::quoted(entity.name);
    SqlStatement* rows =
        db->cached(QStringLiteral("SELECT max(%1) FROM %2").arg(SqlNames::primaryKey(), table));
    DL_ASSERT(rows != nullptr, kStoreFailure);
    const qint64 highestRow = rows->step() ? rows->intValue(0) : 0;
    rows->reset();
    std::optional<QString> duplicate;
    // The highest row stands in for the size of the table, as finding it is far cheaper than
    // counting. With a highest row of 10000, 100 identities (1600) are looked up one by one, while
    // 1000 (16000) lead to the single scan.
    if (qint64(identities.size()) * 16 < highestRow) {
        SqlStatement* count =
            db->cached(QStringLiteral("SELECT count(*) FROM %1 WHERE \"cloudID\" = ?").arg(table));
        DL_ASSERT(count != nullptr, kStoreFailure);
        for (const QString& identity : identities) {
            count->bindText(1, identity);
            const bool shared = count->step() && count->intValue(0) > 1;
            count->reset();
            if (shared) {
                duplicate = identity;
                break;
            }
        }
        return duplicate;
    }
    SqlStatement* scan =
        db->cached(QStringLiteral("SELECT \"cloudID\" FROM %1 WHERE \"cloudID\" IS NOT NULL GROUP BY "
                                  "\"cloudID\" HAVING count(*) > 1 LIMIT 1")
                       .arg(table));
    DL_ASSERT(scan != nullptr, kStoreFailure);
    if (scan->step())
        duplicate = scan->textValue(0);
    scan->reset();
    return duplicate;
}

// Hands out the next reserved row and reserves a new block when none is left.
qint64 ObjectContext::Impl::allocateRow(const EntityDescription& entity) {
    const auto index = size_t(entity.index);
    if (nextRow[index] == 0 || nextRow[index] > reservedUpTo[index]) {
        // Blocks grow with use, so a large import reserves rarely.
        reserveBlock[index] = std::min<qint64>(reserveBlock[index] * 2, 4096);
        DL_ASSERT(reserveRows(entity, nextRow[index], reserveBlock[index]),
                  "the store could not reserve rows for new records");
    }
    // The counter moves on even if the record is later undone or rolled back, so a row number
    // given to one record does not go to another from the same range.
    return nextRow[index]++;
}

// Optional step before a bulk insert; without it allocateRow reserves in growing blocks.
void ObjectContext::reserveRowsForInserts(const QString& entityName, qint64 count) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "insert of an unknown entity");
    const auto index = size_t(entity->index);
    const qint64 next = impl_->nextRow[index];
    // With next at 10 and the range ending at 16 there are 7 rows left, enough for 7 inserts but
    // not for 8. The test for 0 is needed because an entity with nothing reserved would otherwise
    // seem to have 0 - 0 + 1 = 1 row left.
    if (count <= 0 || (next != 0 && impl_->reservedUpTo[index] - next + 1 >= count))
        return;
    // The records to come are found by their row: room for them at once, not grown again and again.
    QHash<qint64, ManagedObject*>& rows = impl_->identity[index];
    rows.reserve(rows.size() + count);
    // A new range replaces what is left of the old one. In the case of 10 to 16 the new range
    // starts at 17 or later, and the rows left over stay unused.
    DL_ASSERT(impl_->reserveRows(*entity, next, count), "the store could not reserve rows for new records");
}

// Gives the write lock back without losing anything the records hold: the rows written so far are
// undone in the store and queued to be written again.
void ObjectContext::Impl::releaseTransactionKeepingChanges() {
    if (!inTransaction)
        return;
    if (!reservedInTransaction) {
        // Every reservation is already committed: the file stays exactly as it was.
        db->execute("ROLLBACK");
        endTransactionState();
        requeueChanges();
        return;
    }
    // Take back this context's writes but keep the write lock until the reservations are committed,
    // so that no other context can take a row already handed out here.
    bool ok = db->execute("ROLLBACK TO dl_changes");
    // Rolling back to the savepoint also undid the sequence updates made after it, so the end of
    // each reserved range is written again before the commit. Entities whose range was committed
    // earlier are included, which changes nothing because of the max() in writeSequence.
    for (const EntityDescription& entity : model.entities())
        if (ok && reservedUpTo[size_t(entity.index)] > 0)
            ok = writeSequence(entity, reservedUpTo[size_t(entity.index)]);
    if (!ok || !db->execute("COMMIT"))
        db->execute("ROLLBACK");
    // Autocommit being off means that a transaction is still open on the connection. The flags are
    // about to say there is none, so it is ended here.
    if (sqlite3_get_autocommit(db->handle()) == 0)
        db->execute("ROLLBACK");
    endTransactionState();
    if (!ok)
        std::fill(nextRow.begin(), nextRow.end(), 0); // reserve afresh; rows already given may be lost
    requeueChanges();
}

// Sets the records back to what the store holds after the rollback. A record inserted since the
// last save is not committed, so it gets an INSERT again. A saved one gets an UPDATE of everything
// changed since the save, not merely since the last flush, because the earlier flushes are gone as
// well.
void ObjectContext::Impl::requeueChanges() {
    // Everything is written again before the next query or save.
    for (ManagedObject* object : changed) {
        object->inStore_ = object->committed_;
        object->dirty_ = object->changed_;
        if (!object->invalid_)
            queueWrite(object);
    }
}

// Writes one record as a DELETE, an INSERT or an UPDATE, chosen by deleted_ and inStore_.
// needsWrite_ is cleared first and set again on failure, matching flush, which leaves a failed
// record in the queue.
bool ObjectContext::Impl::writeObject(ManagedObject* object, Error* error) {
    object->needsWrite_ = false;
    if (object->invalid_)
        return true;
    const EntitySql& text = sql[size_t(object->entity_->index)];
    const EntityDescription& entity = *object->entity_;
    SqlStatement* statement = nullptr;
    if (object->deleted_) {
        // A record inserted and deleted before any flush has no row, so there is nothing to
        // remove.
        if (!object->inStore_)
            return true;
        statement = db->cached(text.remove);
        if (statement == nullptr)
            return false;
        statement->bindInt(1, object->row_);
    } else if (!object->inStore_) {
        statement = db->cached(text.insert);
        if (statement == nullptr)
            return false;
        statement->bindInt(1, object->row_);
        // Parameter 1 is the row; the values follow in the column order fixed in the constructor.
        // Empty slots are bound as well, since the statement names every column.
        int index = 2;
        for (const AttributeDescription& attribute : entity.attributes)
            bindSlot(*statement, index++, *object, attribute.slot);
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                bindSlot(*statement, index++, *object, relationship.slot);
    } else {
        // Only the values changed here: another context's changes to the other values stay.
        QStringList assignments;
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
        // Happens, for example, when a stored record is deleted and the deletion undone before the
        // next flush: it is still queued, but no value has changed.
        if (changedSlots.isEmpty())
            return true;
        // The text depends only on the entity and on which slots changed, so records with the same
        // set of changed slots share one prepared statement.
        statement = db->cached(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                   .arg(SqlNames::quoted(entity.name), assignments.join(QStringLiteral(", ")),
                                        SqlNames::primaryKey()));
        if (statement == nullptr)
            return false;
        int index = 1;
        for (int slot : changedSlots)
            bindSlot(*statement, index++, *object, slot);
        // After the loop the index points at the last placeholder, the row in the WHERE clause.
        statement->bindInt(index, object->row_);
    }
    statement->step();
    const bool ok = !statement->failed();
    statement->reset();
    if (!ok) {
        if (error != nullptr)
            *error = db->makeError(
                134030, QStringLiteral("A record could not be written: %1").arg(db->lastErrorMessage()));
        object->needsWrite_ = true;
        return false;
    }
    // dirty_ starts afresh here, while changed_ is kept until the save, because change capture,
    // validation and requeueChanges need to know everything since then.
    object->inStore_ = !object->deleted_;
    object->dirty_ = 0;
    return true;
}

void ObjectContext::Impl::bindSlot(SqlStatement& statement, int index, const ManagedObject& object,
                                   int slot) {
    const QVariant& value = object.values_.at(slot);
    // Attributes fill the slots from 0 in their own order, so a slot below their number is also
    // the attribute's position. Slots above hold target rows, bound as integers, or as NULL when
    // empty.
    if (slot < object.entity_->attributes.size()) {
        ValueCodec::bindValue(statement, index, object.entity_->attributes[slot].type, value);
    } else if (value.isValid()) {
        statement.bindInt(index, value.toLongLong());
    } else {
        statement.bindNull(index);
    }
}

// Writes the queued records in the order in which they were first queued. With an empty queue no
// transaction is begun, so plain reading does not take the write lock.
bool ObjectContext::Impl::flush(Error* error) {
    if (writeQueue.empty())
        return true;
    if (!beginTransaction(error))
        return false;
    size_t done = 0;
    for (; done < writeQueue.size(); ++done) {
        if (!writeObject(writeQueue[done], error)) {
            // Removes the records already written. The one that failed stays at the front with the
            // rest behind it, so a later flush resumes there.
            writeQueue.erase(writeQueue.begin(), writeQueue.begin() + qsizetype(done));
            return false;
        }
    }
    writeQueue.clear();
    return true;
}

// For queries, which have no way to report an error: running them without the pending changes
// would give wrong answers, so a failure asserts.
void ObjectContext::Impl::flushOrAssert() {
    Error error;
    DL_ASSERT(flush(&error), "the store could not take the context's changes");
}

// Turns the statement's current row into a record, reusing the one already held. The caller must
// call wakeFetched after resetting the statement, or the new records never get their
// awakeFromFetch.
ManagedObject* ObjectContext::Impl::materialize(const EntityDescription& entity,
                                                const SqlStatement& statement, RepeatedTexts* texts) {
    const qint64 row = statement.intValue(0);
    QHash<qint64, ManagedObject*>& rows = identity[size_t(entity.index)];
    // A record already held keeps the values it has in memory, and the columns just read are
    // ignored. This protects unsaved changes; refreshObject and rollback are what read a held
    // record again.
    if (ManagedObject* known = rows.value(row))
        return known;
    // Deleted here but not saved: creating it again would give the row a second object and bring
    // the record back into query results.
    if (graveyard[size_t(entity.index)].contains(row))
        return nullptr;
    ManagedObject* object = entity.makeObject();
    // Ownership is taken at once, before anything else is done with the record; identity and the
    // queues hold plain pointers into this list.
    owned.emplace_back(object);
    object->context_ = owner;
    object->entity_ = &entity;
    object->row_ = row;
    // The columns after the row are the slots in order.
    SlotValues::Gathering values;
    int column = 1;
    for (const AttributeDescription& attribute : entity.attributes) {
        if (texts != nullptr && attribute.type == AttributeType::Text && !statement.isNull(column))
            values.add(attribute.slot, texts->text(attribute.slot, statement.textView(column)));
        else
            values.add(attribute.slot, ValueCodec::fromColumn(attribute.type, statement, column));
        ++column;
    }
    for (const RelationshipDescription& relationship : entity.relationships) {
        // A to-many relationship has no column, so the column counter must not move for it.
        if (relationship.toMany)
            continue;
        // A null column is skipped, and the slot then reads as empty.
        if (!statement.isNull(column))
            values.add(relationship.slot, QVariant(qint64(statement.intValue(column))));
        ++column;
    }
    object->values_.take(values);
    object->inStore_ = true;
    // The row is taken as saved, so a later rollback rereads this record instead of making it
    // invalid.
    object->committed_ = true;
    rows.insert(row, object);
    // Woken only once the statement is done with: a hook that fetches must not disturb the running one.
    awakeQueue.push_back(object);
    return object;
}

// Answers null when the row does not exist. Callers look in identity and graveyard and flush the
// pending changes before they come here.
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

// The queue is swapped out before the hooks run, because a hook that fetches adds to it and would
// otherwise disturb the loop. The outer loop picks up whatever was added meanwhile.
void ObjectContext::Impl::wakeFetched() {
    while (!awakeQueue.empty()) {
        std::vector<ManagedObject*> woken;
        woken.swap(awakeQueue);
        for (ManagedObject* object : woken)
            object->awakeFromFetch();
    }
}

// An empty relationship reads as row 0 through toLongLong, so 0 and below mean no target. Unlike
// existingObject this also answers records deleted here but not yet saved, so a relationship to
// one can still be followed and its isDeleted() tested.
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

// Overwrites the slots directly, without undo, feed or change marks, since it takes in the store's
// state and makes no change. With keepChanges, slots changed since the last save keep their value.
// The column counter advances for skipped slots too, as the select returns every column.
bool ObjectContext::Impl::readValues(ManagedObject* object, bool keepChanges) {
    const EntityDescription& entity = *object->entity_;
    SqlStatement* statement = db->cached(sql[size_t(entity.index)].selectByRow);
    DL_ASSERT(statement != nullptr, kStoreFailure);
    statement->bindInt(1, object->row_);
    const bool found = statement->step();
    if (found) {
        int column = 1;
        for (const AttributeDescription& attribute : entity.attributes) {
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

// Runs a query over one table, whose alias in whereSql must be t0. The bindings fill the question
// marks from left to right, numbered from 1 as SQLite does.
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
    // Has to follow the reset: a hook may run this same cached query and would otherwise take over
    // a statement still in use.
    wakeFetched();
    return result;
}

// Puts the record on the list that a save or rollback goes through. The flag keeps it there once,
// however often it changes.
void ObjectContext::Impl::noteChanged(ManagedObject* object) {
    if (!object->registered_) {
        object->registered_ = true;
        changed.push_back(object);
    }
}

// The flag prevents double entries in the queue. A record changed again after a flush is queued
// afresh, because writeObject has cleared the flag.
void ObjectContext::Impl::queueWrite(ManagedObject* object) {
    if (!object->needsWrite_) {
        object->needsWrite_ = true;
        writeQueue.push_back(object);
    }
}

// Changes to a record's values go through here, undo included. It sets the value, marks the slot
// for saving, writing and capture, queues the write and registers the way back.
void ObjectContext::Impl::setSlot(ManagedObject* object, int slot, const QVariant& value) {
    const QVariant& current = object->values_.at(slot);
    // Setting the same value is no change and leaves no undo step. Validity is compared too, so an
    // absent value and a present one are told apart even if they compare equal.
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
    // The identity made at insertion is being replaced, and the new one may already belong to
    // another record, so the save has to look it up.
    if (slot == object->entity_->cloudIDSlot)
        object->identityIsNew_ = false;
    const ManagedObject::SlotMask bit = ManagedObject::maskOf(slot);
    object->changed_ |= bit;
    object->dirty_ |= bit;
    if (owner->captureEnabled_)
        object->captured_ |= bit;
    // A new record stays an insertion whatever is changed in it before the save, so that it is
    // validated and reported as one.
    if (!object->inserted_)
        object->updated_ = true;
    noteChanged(object);
    // For a deleted record the removal is already queued or done, and its values are not written.
    // Should it be brought back, resurrect queues it if its row is gone.
    if (!object->deleted_)
        queueWrite(object);
    // The undo step calls setSlot again, which registers the opposite step in turn; this is how
    // redo comes about. The step holds a plain pointer to the record, so records may only be given
    // away after the undo actions are removed.
    if (undoable)
        owner->undo_.registerUndo([this, object, slot, old = std::move(old)] { setSlot(object, slot, old); });
}

// Sets a to-one relationship and, where the inverse is to-one as well, keeps both sides in step.
// With A1-B1 and A2-B2 linked, setting A1 to B2 clears B1's side, clears A2's side and leaves
// A1-B2. Each step is a setSlot of its own and so has its own undo.
void ObjectContext::Impl::setToOne(ManagedObject* object, const RelationshipDescription& relationship,
                                   ManagedObject* target) {
    DL_ASSERT(target == nullptr ||
                  (target->context_ == owner && target->entity_->index == relationship.destinationIndex),
              "a relationship set to a record of another context or entity");
    ManagedObject* old =
        objectForRow(relationship.destinationIndex, object->values_.at(relationship.slot).toLongLong());
    if (old == target)
        return;
    setSlot(object, relationship.slot, target ? QVariant(target->row_) : QVariant());
    const RelationshipDescription& inverse =
        model.entityAt(relationship.destinationIndex).relationships[relationship.inverseIndex];
    if (inverse.toMany)
        return; // the to-many side is the set of records pointing here: nothing more to keep in step
    // One to one: both columns name each other.
    if (old != nullptr && old->values_.at(inverse.slot).toLongLong() == object->row_)
        setSlot(old, inverse.slot, QVariant());
    if (target != nullptr) {
        // The record that held the target until now must be read before the target's own column is
        // overwritten below.
        ManagedObject* previous =
            objectForRow(object->entity_->index, target->values_.at(inverse.slot).toLongLong());
        if (previous != nullptr && previous != object &&
            previous->values_.at(relationship.slot).toLongLong() == target->row_)
            setSlot(previous, relationship.slot, QVariant());
        setSlot(target, inverse.slot, QVariant(object->row_));
    }
}

// Deletes the record alone, leaving its relationships as they are; deleteObject applies the delete
// rules on top. It also serves as the undo of an insertion and of resurrect, where the related
// changes have undo steps of their own.
void ObjectContext::Impl::removeWithoutRules(ManagedObject* object) {
    if (object->deleted_ || object->invalid_)
        return;
    // Noted before deleted_ is set, with true for visible, so the feed can tell that the record
    // has disappeared.
    noteForFeed(object, true);
    object->deleted_ = true;
    object->deleteCaptured_ = owner->captureEnabled_;
    const auto entityIndex = size_t(object->entity_->index);
    identity[entityIndex].remove(object->row_);
    // The record moves from identity to graveyard and stays findable by its row until the deletion
    // is saved or undone.
    graveyard[entityIndex].insert(object->row_, object);
    noteChanged(object);
    queueWrite(object);
    owner->undo_.registerUndo([this, object] { resurrect(object); });
}

// The reverse of removeWithoutRules, and the two register each other as undo steps. The object
// itself returns, so pointers held elsewhere work as before.
void ObjectContext::Impl::resurrect(ManagedObject* object) {
    if (!object->deleted_ || object->invalid_)
        return;
    noteForFeed(object, false);
    object->deleted_ = false;
    const auto entityIndex = size_t(object->entity_->index);
    graveyard[entityIndex].remove(object->row_);
    identity[entityIndex].insert(object->row_, object);
    // commitChanges clears both flags for a saved deletion, so this combination means that the row
    // is gone for good. A deletion not saved yet still has one of the two set and simply goes back
    // to its former state.
    if (!object->committed_ && !object->inserted_) {
        // Its deletion was saved: bringing it back inserts it again, with every value.
        object->inserted_ = true;
        object->insertCaptured_ = owner->captureEnabled_;
        object->changed_ = object->everySlot();
        object->captured_ = owner->captureEnabled_ ? object->everySlot() : 0;
    }
    noteChanged(object);
    // If the row is still in the store there is nothing to write. If a flush or a save has removed
    // it, the INSERT puts it back with the same row number.
    if (!object->inStore_)
        queueWrite(object);
    owner->undo_.registerUndo([this, object] { removeWithoutRules(object); });
}

bool ObjectContext::Impl::tracksFeed() const {
    return owner == ObjectContext::mainContext();
}

// Only the first touch since the last post records whether the record was visible; later ones must
// not overwrite it. takeFeedChanges compares that first state with the final one. Contexts other
// than the main one keep no notes.
void ObjectContext::Impl::noteForFeed(ManagedObject* object, bool wasVisible) {
    if (object->feedNoted_ || !tracksFeed())
        return;
    object->feedNoted_ = true;
    object->feedWasVisible_ = wasVisible;
    object->feedChanged_ = 0;
    feedTouched.push_back(object);
}

void ObjectContext::Impl::noteSlotForFeed(ManagedObject* object, int slot) {
    noteForFeed(object, !object->deleted_ && !object->invalid_);
    // feedNoted_ stays false in a context that does not feed the views, so the mask is left alone
    // there.
    if (object->feedNoted_)
        object->feedChanged_ |= ManagedObject::maskOf(slot);
}

// Works out the net effect since the last post. A record inserted and deleted again was invisible
// before and after, so it is not mentioned; one deleted and brought back with no value changed has
// an empty mask and is not mentioned either.
ChangeSet ObjectContext::Impl::takeFeedChanges() {
    ChangeSet changes;
    for (ManagedObject* object : feedTouched) {
        const bool visible = !object->deleted_ && !object->invalid_;
        if (visible && !object->feedWasVisible_) {
            changes.inserted.insert(object->objectID());
        } else if (!visible && object->feedWasVisible_) {
            changes.deleted.insert(object->objectID());
        } else if (visible) {
            QSet<QString> keys;
            const QStringList& names = slotKeys[size_t(object->entity_->index)];
            for (qsizetype slot = 0; slot < names.size(); ++slot)
                if (ManagedObject::inMask(object->feedChanged_, int(slot)))
                    keys.insert(names[slot]);
            if (!keys.isEmpty())
                changes.updated.insert(object->objectID(), keys);
        }
        // Cleared so that the next touch notes the visibility anew.
        object->feedNoted_ = false;
        object->feedChanged_ = 0;
    }
    feedTouched.clear();
    return changes;
}

// The notes are taken even if this is no longer the main context, so that the list and the flags
// on the records do not linger. The merged changes of another context are added so that the views
// get both in one post.
void ObjectContext::Impl::postFeed(const ChangeSet& merged) {
    ChangeSet changes = takeFeedChanges();
    if (!tracksFeed())
        return;
    changes.unite(merged);
    ChangeFeed::shared().post(changes);
}

// ---------------------------------------------------------------------------------------------------
// ObjectContext

ObjectContext::ObjectContext(std::shared_ptr<PersistentStore> store, std::unique_ptr<Impl> impl)
    : store_(std::move(store)), impl_(std::move(impl)) {
    // Impl reaches the undo manager and the capture switch through this pointer, so it must be set
    // before any record is inserted or changed.
    impl_->owner = this;
}

// Unsaved changes are dropped and an open transaction is rolled back. The records are cut loose
// before the members are destroyed, so that nothing they do on their way out reaches the context.
ObjectContext::~ObjectContext() {
    // Cleared only if it names this context, as another may have become the main one meanwhile.
    if (mainContextPointer.load() == this)
        mainContextPointer.store(nullptr);
    if (impl_->inTransaction)
        impl_->db->execute("ROLLBACK");
    for (const auto& object : impl_->owned)
        object->context_ = nullptr;
}

ObjectContext* ObjectContext::mainContext() {
    return mainContextPointer.load();
}
void ObjectContext::setMainContext(ObjectContext* context) {
    mainContextPointer.store(context);
}

const DataModel& ObjectContext::model() const {
    return impl_->model;
}
sqlite3* ObjectContext::connection() const {
    return impl_->db->handle();
}

// The order counts: the record gets its row, defaults and registration first, then the initial
// values through the ordinary setters, which need a valid registered record, and awakeFromInsert
// last, so that the hook sees the values given.
ManagedObject* ObjectContext::insertNewObject(const QString& entityName, const QVariantMap& initialValues) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "insert of an unknown entity");
    ManagedObject* object = entity->makeObject();
    impl_->owned.emplace_back(object);
    object->context_ = this;
    object->entity_ = entity;
    object->row_ = impl_->allocateRow(*entity);
    object->values_.holdEverySlot(entity->slotCount);
    // Every slot counts as changed, so that the capture of an insertion carries the defaults and
    // the empty values too.
    object->changed_ = object->everySlot();
    object->dirty_ = object->everySlot();
    object->captured_ = captureEnabled_ ? object->everySlot() : 0;
    // Set directly and not through setSlot: defaults are part of the new record and need no undo
    // steps.
    for (const AttributeDescription& attribute : entity->attributes)
        if (attribute.defaultValue.isValid()) // every slot already holds none
            object->values_.set(attribute.slot, attribute.defaultValue);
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
            // Relationships take the setter that also updates a one-to-one inverse; other keys are
            // normalized to their attribute's type.
            if (entity->relationshipIndex(value.key()) >= 0)
                object->setToOneForKey(value.key(), value.value().value<ManagedObject*>());
            else
                object->setValueForKey(value.key(), value.value());
        }
    }
    object->awakeFromInsert();
    // If the caller gave no identity, one present now was made during the insertion, and the save
    // need not look it up. An identity passed in may already exist in the store, as with records
    // from elsewhere, so the flag stays false for it.
    if (entity->cloudIDSlot >= 0 && !initialValues.contains(QStringLiteral("cloudID")))
        object->identityIsNew_ = object->values_.at(entity->cloudIDSlot).isValid();
    return object;
}

void ObjectContext::deleteObject(ManagedObject* object) {
    DL_ASSERT(object != nullptr && object->context_ == this, "delete of a record of another context");
    if (object->deleted_ || object->invalid_)
        return;
    // The record is marked deleted before its relationships are followed. When a cascade leads
    // back to it, the check for deleted_ ends the recursion.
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
            // Under Cascade the targets are deleted with their own rules. Otherwise a target whose
            // to-one column names this record has it cleared. If the inverse is to-many, the
            // target holds nothing that points here, and it is left as it is.
            if (relationship.deleteRule == DeleteRule::Cascade)
                deleteObject(target);
            else if (!inverse.toMany && target->values_.at(inverse.slot).toLongLong() == object->row_)
                impl_->setSlot(target, inverse.slot, QVariant());
        }
    }
}

QList<ManagedObject*> ObjectContext::executeFetchRequest(const FetchRequest& request) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    Impl::QueryScope query(*impl_);
    // Without this the query would miss unsaved insertions and changes and still find records
    // deleted here.
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    SqlStatement* statement =
        impl_->db->cached(selectText(compiler, impl_->sql[size_t(entity->index)].columns, request));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    // The values must be bound in the order in which the compiler met them while the text was
    // written, so the same compiler has to serve both steps.
    compiler.bindAll(*statement);
    QList<ManagedObject*> result;
    RepeatedTexts texts;
    while (statement->step())
        if (ManagedObject* object = impl_->materialize(*entity, *statement, &texts))
            result.append(object);
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    impl_->wakeFetched();
    return result;
}

QList<ObjectContext::ValueRow> ObjectContext::fetchValues(const FetchRequest& request,
                                                          const QStringList& attributeKeys) {
    QList<ValueRow> result;
    // Each row's list is moved into the result, which the visiting version allows by restoring its
    // list before the next row.
    fetchValues(request, attributeKeys, [&result](qint64 rowID, QVariantList& values) {
        result.append({rowID, std::move(values)});
    });
    return result;
}

// Reads values without creating records: nothing enters identity and no awakeFromFetch runs. A
// to-one relationship comes as its target's row number, or invalid when empty, and not as a
// record.
void ObjectContext::fetchValues(const FetchRequest& request, const QStringList& attributeKeys,
                                const std::function<void(qint64 rowID, QVariantList& values)>& visit) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    QList<std::optional<AttributeType>> types; // none: a to-one relationship's target row
    for (const QString& key : attributeKeys) {
        const AttributeDescription* attribute = entity->attribute(key);
        types.append(attribute ? std::optional(attribute->type) : std::nullopt);
    }
    QVariantList values;
    fetchStoredValues(request, attributeKeys, [&](qint64 rowID, const SqlStatement& stored) {
        values.resize(types.size()); // the visitor may have moved the last row's list out
        for (qsizetype i = 0; i < types.size(); ++i) {
            // Column 0 is the row number, so the requested keys begin at column 1.
            const int column = int(i) + 1;
            if (types[i])
                values[i] = ValueCodec::fromColumn(*types[i], stored, column);
            else
                values[i] = stored.isNull(column) ? QVariant() : QVariant(qint64(stored.intValue(column)));
        }
        visit(rowID, values);
    });
}

// Passes the running statement to the visitor, which can read the current row's columns only
// during the call. As the statement is still being stepped, the visitor must not run a query that
// could take the same cached statement.
void ObjectContext::fetchStoredValues(
    const FetchRequest& request, const QStringList& attributeKeys,
    const std::function<void(qint64 rowID, const SqlStatement& stored)>& visit) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    QStringList columns{compiler.rootAlias() + u'.' + SqlNames::primaryKey()};
    for (const QString& key : attributeKeys) {
        // Keys are checked before they go into the SQL text, so a wrong key gives a clear
        // assertion and not a failed statement.
        if (!entity->attribute(key)) {
            const RelationshipDescription* relationship = entity->relationship(key);
            DL_ASSERT(relationship != nullptr && !relationship->toMany,
                      "fetchValues: the entity has no such attribute or to-one relationship");
        }
        columns.append(compiler.rootAlias() + u'.' + SqlNames::quoted(key));
    }
    SqlStatement* statement =
        impl_->db->cached(selectText(compiler, columns.join(QStringLiteral(", ")), request));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    while (statement->step())
        visit(statement->intValue(0), *statement);
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
}

// DISTINCT treats nulls as equal, so all records without a value together give one entry. The
// values come in no promised order, and the records behind them are not loaded.
QVariantList ObjectContext::distinctValues(const QString& entityName, const QString& attributeKey,
                                           const std::optional<Predicate>& predicate) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    const AttributeDescription* attribute = entity->attribute(attributeKey);
    DL_ASSERT(attribute != nullptr, "distinctValues: the entity has no such attribute");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    const QString where = predicate ? compiler.condition(*predicate) : QStringLiteral("1");
    SqlStatement* statement = impl_->db->cached(
        QStringLiteral("SELECT DISTINCT %1.%2 FROM %3 WHERE %4")
            .arg(compiler.rootAlias(), SqlNames::quoted(attributeKey), compiler.from(), where));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    QVariantList values;
    while (statement->step())
        values.append(ValueCodec::fromColumn(attribute->type, *statement, 0));
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    return values;
}

qint64 ObjectContext::countForFetchRequest(const FetchRequest& request) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "count of an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    const QString where = request.predicate ? compiler.condition(*request.predicate) : QStringLiteral("1");
    SqlStatement* statement =
        impl_->db->cached(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(compiler.from(), where));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    DL_ASSERT(statement->step(), kStoreFailure);
    qint64 count = statement->intValue(0);
    statement->reset();
    // The offset and limit are applied to the count here, because in SQL they would apply to the
    // single row that count(*) returns. With 10 matches, an offset of 7 and a limit of 5 the
    // answer is 3; an offset of 12 gives 0, not -2.
    if (request.fetchOffset > 0)
        count = std::max<qint64>(0, count - request.fetchOffset);
    if (request.fetchLimit > 0)
        count = std::min<qint64>(count, request.fetchLimit);
    return count;
}

// An ungrouped sum is the grouped one without keys, which has a single group. Without matching
// records it comes out as zero.
Decimal ObjectContext::sum(const QString& entityName, const QString& keyPath,
                           const std::optional<Predicate>& predicate) {
    const QList<GroupedSum> groups = sumGroupedBy(entityName, keyPath, {}, predicate);
    return groups.isEmpty() ? Decimal() : groups.first().sum;
}

// Adds up in SQL with dl_decsum, whose result is read as text and turned into a Decimal, so the
// sum does not pass through a binary floating-point number on its way here.
QList<GroupedSum> ObjectContext::sumGroupedBy(const QString& entityName, const QString& keyPath,
                                              const QStringList& groupBy,
                                              const std::optional<Predicate>& predicate) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "sum over an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    // The paths are compiled before the text is put together, because each may add joins that
    // compiler.from() has to include.
    const QueryCompiler::Column summed = compiler.column(keyPath);
    DL_ASSERT(summed.attribute != nullptr && (summed.attribute->type == AttributeType::Decimal ||
                                              summed.attribute->type == AttributeType::Integer),
              "an exact sum of an attribute that is not a number");
    QList<QueryCompiler::Column> groups;
    QStringList groupSql;
    for (const QString& path : groupBy) {
        groups.append(compiler.column(path));
        groupSql.append(groups.last().sql);
    }
    const QString where = predicate ? compiler.condition(*predicate) : QStringLiteral("1");
    // The grouping columns come first, then the sum, then the count. With two grouping paths the
    // keys are columns 0 and 1, the sum is column 2 and the count column 3.
    QString text =
        QStringLiteral("SELECT %1dl_decsum(%2), count(*) FROM %3 WHERE %4")
            .arg(groupSql.isEmpty() ? QString() : groupSql.join(QStringLiteral(", ")) + QStringLiteral(", "),
                 summed.sql, compiler.from(), where);
    if (!groupSql.isEmpty())
        text += QStringLiteral(" GROUP BY ") + groupSql.join(QStringLiteral(", "));
    SqlStatement* statement = impl_->db->cached(text);
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    // Rows are read first: loading a grouped record would reuse the connection's statements.
    struct RawRow {
        QVariantList keys;
        QList<qint64> rows;
        QString sum;
        qint64 count;
    };
    QList<RawRow> raw;
    while (statement->step()) {
        RawRow row;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i].attribute != nullptr) {
                row.keys.append(ValueCodec::fromColumn(groups[i].attribute->type, *statement, int(i)));
                row.rows.append(0);
            } else {
                row.keys.append(QVariant());
                // A relationship's row number is kept aside, with 0 for none, until the statement
                // is done with. The key stays invalid for now and is filled in below.
                row.rows.append(statement->isNull(int(i)) ? 0 : statement->intValue(int(i)));
            }
        }
        row.sum = statement->textValue(int(groups.size()));
        row.count = statement->intValue(int(groups.size()) + 1);
        raw.append(row);
    }
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    QList<GroupedSum> result;
    for (const RawRow& row : raw) {
        GroupedSum group;
        group.keys = row.keys;
        for (qsizetype i = 0; i < groups.size(); ++i)
            if (groups[i].relationship != nullptr && row.rows[i] > 0)
                group.keys[i] = QVariant::fromValue(
                    impl_->objectForRow(groups[i].relationship->destinationIndex, row.rows[i]));
        group.sum = Decimal::fromString(row.sum).value_or(Decimal());
        group.count = row.count;
        // An aggregate without GROUP BY returns one row even when nothing matches, and that row is
        // kept so that the ungrouped call still answers its single group.
        if (groupSql.isEmpty() || group.count > 0)
            result.append(group);
    }
    return result;
}

// The maximum of no rows is NULL, which becomes nullopt, so a caller can tell no records from a
// maximum of 0.
std::optional<qint16> ObjectContext::maximum16(const QString& entityName, const QString& keyPath,
                                               const std::optional<Predicate>& predicate) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "maximum over an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    const QueryCompiler::Column column = compiler.column(keyPath);
    const QString where = predicate ? compiler.condition(*predicate) : QStringLiteral("1");
    SqlStatement* statement = impl_->db->cached(
        QStringLiteral("SELECT max(%1) FROM %2 WHERE %3").arg(column.sql, compiler.from(), where));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    DL_ASSERT(statement->step(), kStoreFailure);
    std::optional<qint16> result;
    if (!statement->isNull(0))
        result = qint16(statement->intValue(0)); // the store's answer is typed as a 16-bit integer
    statement->reset();
    return result;
}

// Finds a record by its identifier, first in memory and then in the store. An identifier of
// another store or an unknown entity answers null and does not assert, since identifiers may come
// from outside this context.
ManagedObject* ObjectContext::existingObject(const ObjectID& id) {
    if (id.isNull() || id.storeIdentifier() != impl_->storeId)
        return nullptr;
    const EntityDescription* entity = impl_->model.entity(id.entityName());
    if (entity == nullptr)
        return nullptr;
    if (ManagedObject* known = impl_->identity[size_t(entity->index)].value(id.rowID()))
        return known;
    // A record deleted here counts as not existing, even before the deletion is saved.
    if (impl_->graveyard[size_t(entity->index)].contains(id.rowID()))
        return nullptr;
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    return impl_->loadRow(*entity, id.rowID());
}

ManagedObject* ObjectContext::existingObject(const QString& uriRepresentation) {
    const std::optional<ObjectID> id = ObjectID::fromURIRepresentation(uriRepresentation);
    return id ? existingObject(*id) : nullptr;
}

ManagedObject* ObjectContext::objectWithCloudID(const QString& entityName, const QString& cloudID) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    if (entity == nullptr)
        return nullptr;
    // A sync merge looks records up one by one, a whole store's worth for a baseline: the query is
    // compiled once per entity and only the identity is bound each time.
    Impl::EntitySql& text = impl_->sql[size_t(entity->index)];
    if (text.selectByIdentity.isEmpty()) {
        FetchRequest request = FetchRequest::forEntity(entityName);
        request.fetchLimit = 1;
        // Entities without a cloudID are identified by their code (currencies) or are single records.
        if (entity->hasCloudIDAttribute())
            text.identityAttribute = entity->attribute(QStringLiteral("cloudID"));
        else
            text.identityAttribute = entity->attribute(QStringLiteral("code"));
        // The text given here is only a placeholder that makes the compiler produce a comparison
        // with one bound value; the real identity takes its place at each call.
        if (text.identityAttribute != nullptr)
            request.predicate = Predicate::equal(text.identityAttribute->name, QStringLiteral("identity"));
        // An entity with neither cloudID nor code gets no predicate: the query takes its first
        // record and the comparison at the end decides whether it is the one asked for.
        QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
        text.selectByIdentity = selectText(compiler, text.columns, request);
        text.identityBound = compiler.bindings().size() == 1;
        DL_ASSERT(compiler.bindings().size() == (text.identityAttribute != nullptr ? 1 : 0),
                  "an identity query binds the identity only");
    }
    std::optional<ValueCodec::Stored> identity;
    if (text.identityBound) {
        identity = ValueCodec::toStored(text.identityAttribute->type, cloudID);
        // The prepared query compares with a bound text. A value stored in another form, such as
        // null, needs other SQL, so this case is compiled for itself.
        if (!identity || identity->kind != ValueCodec::Stored::Kind::Text) {
            // An identity that is not stored as text (empty) takes the general query, whatever that
            // compiles it to.
            FetchRequest request = FetchRequest::forEntity(entityName);
            request.fetchLimit = 1;
            request.predicate = Predicate::equal(text.identityAttribute->name, cloudID);
            const QList<ManagedObject*> found = executeFetchRequest(request);
            return !found.isEmpty() && found.first()->cloudID() == cloudID ? found.first() : nullptr;
        }
    }
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    SqlStatement* statement = impl_->db->cached(text.selectByIdentity);
    DL_ASSERT(statement != nullptr, kStoreFailure);
    if (identity)
        ValueCodec::bind(*statement, 1, *identity);
    ManagedObject* found = nullptr;
    while (statement->step())
        if (ManagedObject* object = impl_->materialize(*entity, *statement); object && !found)
            found = object;
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    impl_->wakeFetched();
    // Checked against the record itself: one already held keeps its values in memory, which can
    // differ from the row that matched, and an entity queried without a predicate may have
    // returned any record.
    return found != nullptr && found->cloudID() == cloudID ? found : nullptr;
}

bool ObjectContext::hasChanges() const {
    // A record inserted and deleted again since the last save has no effect on the store and does
    // not count, although it is still on the list.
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
    // Only records that exist in the store as of the last save; the deletion of one never saved is
    // no news to it.
    for (ManagedObject* object : impl_->changed)
        if (object->deleted_ && object->committed_)
            result.append(object);
    return result;
}

// Gathers the failures of all changed records instead of stopping at the first. It changes nothing
// itself, but the validators are virtual and may.
QList<ObjectContext::ValidationFailure> ObjectContext::validatePendingChanges() {
    // The validators' queries share one writing of the changes.
    Impl::QueryScope query(*impl_);
    QList<ValidationFailure> failures;
    // A copy, because a validator that changes another record can add to the list while it is
    // being walked. A record added that way is not validated in this pass.
    const std::vector<ManagedObject*> snapshot = impl_->changed;
    for (ManagedObject* object : snapshot) {
        std::optional<Error> error;
        bool ok = true;
        if (object->invalid_)
            continue;
        if (object->deleted_) {
            // A record never saved can go without being asked; there is no row whose removal a
            // validator could refuse.
            if (object->committed_)
                ok = object->validateForDelete(error);
        } else if (object->inserted_) {
            ok = object->validateForInsert(error);
        } else if (object->updated_) {
            ok = object->validateForUpdate(error);
        }
        // Either sign is enough: a validator that returns false without an error gets the general
        // 1550 error, and one that reports an error but returns true still fails the save.
        if (!ok || error)
            failures.append(ValidationFailure{
                object, error.value_or(Error::make(DLDataErrorDomain, 1550,
                                                   QStringLiteral("The record is not valid.")))});
    }
    return failures;
}

namespace {
// A single failure is passed on as it is. Several are flattened into one 1560 error: one plain
// error and one 1560 error with three details give four entries, not a nested list.
Error saveErrorFrom(const QList<ObjectContext::ValidationFailure>& failures) {
    if (failures.size() == 1)
        return failures.first().error;
    Error merged =
        Error::make(DLDataErrorDomain, 1560, QStringLiteral("Multiple validation errors occurred."));
    for (const ObjectContext::ValidationFailure& failure : failures) {
        if (failure.error.isMultiple())
            merged.detailedErrors.append(failure.error.detailedErrors);
        else
            merged.detailedErrors.append(failure.error);
    }
    return merged;
}
} // namespace

bool ObjectContext::save(Error* error) {
    // Ends the open undo group, so that changes made after the save do not join the step of those
    // before it.
    undo_.endUndoGrouping();
    SaveNotification notification;
    {
        // One write transaction from the validators' queries to the commit.
        Impl::QueryScope query(*impl_);
        if (!commitChanges(notification, error))
            return false;
    }
    // Told once the store is free again: listeners may query and change this context.
    const bool wrote = !notification.inserted.isEmpty() || !notification.updated.isEmpty() ||
                       !notification.deleted.isEmpty();
    if (wrote)
        store_->postSave(notification);
    // Posted even if the save wrote nothing, since changes that cancel out for the store may still
    // have been noted for the feed.
    impl_->postFeed();
    if (wrote && impl_->tracksFeed())
        ChangeFeed::shared().postSaved();
    return true;
}

// The steps depend on their order: validators may change records, so the flush follows them; the
// identity check and the observer need the rows in the store; the commit comes last. Up to the
// commit any failure goes through `fail`, which undoes the writes and keeps the changes in the
// records.
bool ObjectContext::commitChanges(SaveNotification& notification, Error* error) {
    // A failed save gives the write lock up at once; the changes stay here and are written again later.
    auto fail = [&](const Error& reason) {
        impl_->releaseTransactionKeepingChanges();
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // The other two conditions matter without changes too: a queued removal may still need its
    // DELETE, and an explicitly begun transaction has to be committed.
    if (!hasChanges() && impl_->writeQueue.empty() && !impl_->inTransaction) {
        // Nothing to write; records inserted and deleted again since the last save are forgotten.
        for (ManagedObject* object : impl_->changed)
            object->registered_ = false;
        impl_->changed.clear();
        return true;
    }
    const QList<ValidationFailure> failures = validatePendingChanges();
    if (!failures.isEmpty())
        return fail(saveErrorFrom(failures));

    Error storeError;
    if (!impl_->flush(&storeError))
        return fail(storeError);

    // cloudID is unique per entity. An identity made for a record as it was inserted is new and is not
    // looked up: an import of tens of thousands of records would otherwise look each one up.
    QHash<int, QSet<QString>> newIdentities;
    // Collects the identities that could clash: those of live records that are new, or whose
    // cloudID was changed, unless the identity was made at insertion. They are grouped by entity,
    // because uniqueness holds within one entity only.
    for (ManagedObject* object : impl_->changed)
        if (!object->deleted_ && object->entity_->hasCloudIDAttribute() && !object->identityIsNew_ &&
            (object->inserted_ || ManagedObject::inMask(object->changed_, object->entity_->cloudIDSlot)))
            if (const QString identity = object->cloudID(); !identity.isEmpty()) // none is stored as none
                newIdentities[object->entity_->index].insert(identity);
    for (auto it = newIdentities.cbegin(); it != newIdentities.cend(); ++it) {
        const EntityDescription& entity = impl_->model.entityAt(it.key());
        if (const std::optional<QString> duplicate = impl_->duplicateIdentity(entity, it.value()))
            return fail(Error::make(
                DLDataErrorDomain, kErrorDuplicateCloudID,
                QStringLiteral("Two %1 records have the identity %2.").arg(entity.name, *duplicate),
                {{QStringLiteral("cloudID"), *duplicate}, {QStringLiteral("entity"), entity.name}}));
    }

    // Change capture, in the same transaction; a savepoint keeps a failed observer's writes out.
    std::shared_ptr<ChangeObserver> observer = store_->changeObserver();
    if (observer) {
        const QList<CapturedChange> changes = capturedChanges();
        if (!changes.isEmpty()) {
            if (!impl_->db->execute("SAVEPOINT dl_capture", &storeError))
                return fail(storeError);
            Error observerError;
            if (!observer->captureChanges(*this, changes, &observerError)) {
                impl_->db->execute("ROLLBACK TO dl_capture");
                // ROLLBACK TO undoes the writes but leaves the savepoint in place, so it has to be
                // released as well.
                impl_->db->execute("RELEASE dl_capture");
                return fail(observerError);
            }
            impl_->db->execute("RELEASE dl_capture");
        }
    }

    if (commitHook_) {
        // The hook may be the first to write in this save, so a transaction is made sure of; if
        // one is open already, this does nothing.
        if (!impl_->beginTransaction(&storeError))
            return fail(storeError);
        Error hookError;
        if (!commitHook_(*this, &hookError))
            return fail(hookError);
    }

    // A transaction may be missing when nothing had to be written; COMMIT would then fail.
    if (impl_->inTransaction && !impl_->db->execute("COMMIT", &storeError))
        return fail(storeError);
    // Must come directly after the commit: while inTransaction is set, the end of the query scope
    // would try to take back writes that are already permanent.
    impl_->endTransactionState();

    notification.context = this;
    for (ManagedObject* object : impl_->changed) {
        object->registered_ = false;
        if (object->invalid_)
            continue;
        const ObjectID id = object->objectID();
        if (object->deleted_) {
            if (object->committed_)
                notification.deleted.append(id);
            // Once the deletion is saved the row is gone and its number is not handed out again,
            // so lookups may go to the store and find nothing. The object itself stays owned by
            // the context, because undo can bring it back.
            impl_->graveyard[size_t(object->entity_->index)].remove(object->row_);
            object->committed_ = false;
        } else if (object->inserted_) {
            notification.inserted.append(id);
            object->committed_ = true;
        } else if (object->updated_) {
            notification.updated.append(id);
            // The keys are derived from changed_, so they must be read before it is cleared below.
            const QStringList keys = object->changedKeys();
            notification.updatedKeys.insert(id, QSet<QString>(keys.cbegin(), keys.cend()));
        }
        object->inserted_ = false;
        object->updated_ = false;
        object->changed_ = 0;
        object->captured_ = 0;
    }
    impl_->changed.clear();
    return true;
}

// Turns the changed records into changes for the observer, using the capture marks set when each
// change was made. Turning capture on or off just before the save therefore makes no difference to
// changes already made.
QList<CapturedChange> ObjectContext::capturedChanges() {
    QList<CapturedChange> changes;
    for (ManagedObject* object : impl_->changed) {
        if (object->invalid_)
            continue;
        CapturedChange change;
        change.entityName = object->entity_->name;
        change.cloudID = object->cloudID();
        change.objectID = object->objectID();
        if (object->deleted_) {
            // A record inserted with capture off exists elsewhere already: its deletion is news.
            const bool existsElsewhere =
                object->committed_ || (object->inserted_ && !object->insertCaptured_);
            if (!object->deleteCaptured_ || !existsElsewhere)
                continue;
            change.operation = CapturedChange::Operation::Delete;
        } else {
            if (!object->inserted_ && !object->updated_)
                continue;
            // An insertion made with capture off travels as an update of what was changed with it on.
            const bool insert = object->inserted_ && object->insertCaptured_;
            change.operation = insert ? CapturedChange::Operation::Insert : CapturedChange::Operation::Update;
            // An insertion carries every slot marked as changed, an update only those changed
            // while capture was on. If a name was changed with capture off and an amount with it
            // on, just the amount travels.
            const ManagedObject::SlotMask travelling = insert ? object->changed_ : object->captured_;
            // cloudID is left out of the values because the change already carries it in a field
            // of its own.
            for (const AttributeDescription& attribute : object->entity_->attributes)
                if (attribute.name != QLatin1String("cloudID") &&
                    ManagedObject::inMask(travelling, attribute.slot))
                    change.values.insert(attribute.name, object->values_.at(attribute.slot));
            for (const RelationshipDescription& relationship : object->entity_->relationships) {
                if (relationship.toMany || !ManagedObject::inMask(travelling, relationship.slot))
                    continue;
                ManagedObject* target = object->toOneAt(relationship.slot);
                // Row numbers mean something only in this store, so the target is named by its
                // cloudID; an empty text stands for no target.
                change.relationships.insert(relationship.name, target ? target->cloudID() : QString());
            }
            // An update with nothing to carry is dropped. An insertion is kept even when empty, as
            // the record's existence is the news.
            if (change.operation == CapturedChange::Operation::Update && change.values.isEmpty() &&
                change.relationships.isEmpty())
                continue;
        }
        changes.append(change);
    }
    return changes;
}

bool ObjectContext::beginTransaction(Error* error) {
    if (!impl_->beginTransaction(error))
        return false;
    // With this flag endQueries leaves the transaction open, so the caller's writes stay in it
    // until a save commits them or a rollback or a failed save ends it.
    impl_->explicitTransaction = true;
    return true;
}

// Hands all records over to the caller, who then decides when they are destroyed. The context must
// have nothing unsaved and no open transaction. Everything that points at the records is emptied
// first, so a later fetch creates new objects for the same rows.
std::vector<std::unique_ptr<ManagedObject>> ObjectContext::releaseRecords() {
    DL_ASSERT(!hasChanges() && impl_->writeQueue.empty() && !impl_->inTransaction,
              "releaseRecords: the records have changes not saved");
    undo_.removeAllActions(); // its actions point at the records
    for (QHash<qint64, ManagedObject*>& rows : impl_->identity)
        rows.clear();
    for (QHash<qint64, ManagedObject*>& rows : impl_->graveyard)
        rows.clear();
    impl_->changed.clear();
    impl_->awakeQueue.clear();
    impl_->feedTouched.clear();
    // The released records answer isValid() with false, and their relationships read as empty.
    for (const auto& object : impl_->owned)
        object->context_ = nullptr;
    return std::exchange(impl_->owned, {});
}

// Writes without committing, so a long piece of work can send its changes to the store in
// portions. On failure the transaction stays open and the unwritten records stay queued; the
// caller decides what follows.
bool ObjectContext::writePendingChanges(Error* error) {
    DL_ASSERT(impl_->explicitTransaction, "writePendingChanges: no transaction begun");
    return impl_->flush(error);
}

// Returns every changed record to its saved state and drops the undo history. Records that were
// never saved become invalid but stay owned, so pointers to them still work and isValid() tells.
void ObjectContext::rollback() {
    if (impl_->inTransaction) {
        impl_->db->execute("ROLLBACK");
        // Reservations made inside the transaction are gone with it.
        std::fill(impl_->nextRow.begin(), impl_->nextRow.end(), 0);
    }
    impl_->endTransactionState();
    impl_->writeQueue.clear();
    // The list is moved out first, so the loop runs over a fixed set and the context starts with
    // an empty one.
    const std::vector<ManagedObject*> changed = std::move(impl_->changed);
    impl_->changed.clear();
    for (ManagedObject* object : changed) {
        object->registered_ = false;
        object->needsWrite_ = false;
        // What the record loses is news to the views: its changed values and, for a new record, itself.
        impl_->noteForFeed(object, !object->deleted_ && !object->invalid_);
        if (object->feedNoted_)
            object->feedChanged_ |= object->changed_;
        const auto entityIndex = size_t(object->entity_->index);
        impl_->graveyard[entityIndex].remove(object->row_);
        if (!object->committed_) {
            object->invalid_ = true;
            impl_->identity[entityIndex].remove(object->row_);
            continue;
        }
        object->inStore_ = true;
        object->deleted_ = false;
        object->inserted_ = false;
        object->updated_ = false;
        object->changed_ = 0;
        object->dirty_ = 0;
        object->captured_ = 0;
        // A record whose deletion is rolled back goes back into identity as the same object; for
        // one that was only updated this changes nothing.
        impl_->identity[entityIndex].insert(object->row_, object);
        // Reads the saved values again, overwriting the changed ones. If the row is missing,
        // another context has deleted it since, and the record becomes invalid here.
        if (!impl_->readValues(object, false)) {
            object->invalid_ = true;
            impl_->identity[entityIndex].remove(object->row_);
        }
    }
    // The steps refer to changes that no longer exist; running one would put values back on top of
    // the restored state.
    undo_.removeAllActions();
    impl_->postFeed();
}

void ObjectContext::undo() {
    // The steps run through setSlot, removeWithoutRules and resurrect, so an undo is an unsaved
    // change like any other and needs a save to reach the store for good.
    undo_.undo();
    impl_->postFeed();
}

void ObjectContext::redo() {
    undo_.redo();
    impl_->postFeed();
}

void ObjectContext::refreshObject(ManagedObject* object, bool keepChanges) {
    DL_ASSERT(object != nullptr && object->context_ == this, "refresh of a record of another context");
    // Nothing to reread: the record is gone, or its only version is the one in memory.
    if (object->invalid_ || object->deleted_ || !object->committed_)
        return;
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    if (!impl_->readValues(object, keepChanges)) {
        // Deleted by another context: it is gone here too.
        const auto entityIndex = size_t(object->entity_->index);
        impl_->identity[entityIndex].remove(object->row_);
        object->deleted_ = true;
        object->committed_ = false;
        // The three flags together describe a saved deletion, the same state that commitChanges
        // leaves, so a later flush will not try to delete the row again.
        object->inStore_ = false;
    }
}

// Takes in what another context has saved. Only records held here are refreshed; others are read
// from the store when someone asks for them, so inserted ones need no work beyond the feed.
void ObjectContext::mergeChangesFromSave(const SaveNotification& notification) {
    if (notification.context == this)
        return;
    auto held = [this](const ObjectID& id) -> ManagedObject* {
        if (id.storeIdentifier() != impl_->storeId)
            return nullptr;
        const EntityDescription* entity = impl_->model.entity(id.entityName());
        return entity ? impl_->identity[size_t(entity->index)].value(id.rowID()) : nullptr;
    };
    ChangeSet merged;
    if (impl_->tracksFeed())
        merged = mergedChanges(notification);
    {
        Impl::QueryScope query(*impl_); // the refreshes share one writing of this context's changes
        for (const ObjectID& id : notification.updated)
            if (ManagedObject* object = held(id))
                refreshObject(object, true);
        for (const ObjectID& id : notification.deleted) {
            if (ManagedObject* object = held(id)) {
                impl_->identity[size_t(object->entity_->index)].remove(object->row_);
                object->deleted_ = true;
                object->committed_ = false;
                object->inStore_ = false;
            }
        }
    }
    impl_->postFeed(merged);
}

// Example: the other context changed keys a and b while b has an unsaved change here. Only a is
// told, since the value shown for b does not change.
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
            // A record both inserted and deleted in the notification is told as deleted only.
            merged.inserted.remove(id);
            merged.deleted.insert(id);
        }
    for (const ObjectID& id : notification.updated) {
        const EntityDescription* entity = impl_->model.entity(id.entityName());
        if (!ours(id) || entity == nullptr || merged.inserted.contains(id) || merged.deleted.contains(id))
            continue;
        const QStringList& names = impl_->slotKeys[size_t(entity->index)];
        const auto known = notification.updatedKeys.constFind(id);
        // If the save does not say which keys it changed, all of the entity's keys are taken as
        // changed, so that no view misses one.
        QSet<QString> keys = known != notification.updatedKeys.cend()
                                 ? known.value()
                                 : QSet<QString>(names.cbegin(), names.cend());
        // A record not held here has no unsaved values, so its keys all stay in the set.
        if (const ManagedObject* object = impl_->identity[size_t(entity->index)].value(id.rowID()))
            for (qsizetype slot = 0; slot < names.size(); ++slot)
                if (ManagedObject::inMask(object->changed_, int(slot)))
                    keys.remove(names[slot]);
        // When the unsaved changes here hide every key, the record is left out altogether.
        if (!keys.isEmpty())
            merged.updated[id].unite(keys);
    }
    return merged;
}
