#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

#include <sqlite3.h>

// The write transaction a context holds while queries run, and the rows it reserves for new records.

bool ObjectContext::Impl::beginTransaction(Error* error) {
    if (inTransaction)
        return true;
    // The savepoint marks where this context's own writes begin, so that a failed save can take them
    // back while keeping the row reservations made since (see releaseTransactionKeepingChanges).
    if (!db->execute("BEGIN IMMEDIATE", error))
        return false;
    if (!db->execute("SAVEPOINT dl_changes", error)) {
        db->execute("ROLLBACK");
        return false;
    }
    inTransaction = true;
    return true;
}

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

bool ObjectContext::Impl::writeSequence(const EntityDescription& entity, qint64 last) {
    SqlStatement* update =
        db->cached(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
    if (update == nullptr)
        return false;
    update->bindInt(1, last);
    update->bindText(2, entity.name);
    update->step();
    bool ok = !update->failed();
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

bool ObjectContext::Impl::reserveRows(const EntityDescription& entity, qint64 atLeast, qint64 count) {
    // Rows are reserved in the table's sequence, committed at once when no transaction is open, so that
    // other contexts never take a row this context has handed out, and no row of a deleted record is
    // ever used again (an identifier kept elsewhere must not find another record).
    const bool own = !inTransaction;
    if (own && !db->execute("BEGIN IMMEDIATE"))
        return false;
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
    if (own)
        ok = db->execute(ok ? "COMMIT" : "ROLLBACK") && ok;
    if (!ok)
        return false;
    nextRow[size_t(entity.index)] = first;
    reservedUpTo[size_t(entity.index)] = last;
    return true;
}

qint64 ObjectContext::Impl::allocateRow(const EntityDescription& entity) {
    const auto index = size_t(entity.index);
    if (nextRow[index] == 0 || nextRow[index] > reservedUpTo[index]) {
        // Blocks grow with use, so a large import reserves rarely.
        reserveBlock[index] = std::min<qint64>(reserveBlock[index] * 2, 4096);
        DL_ASSERT(reserveRows(entity, nextRow[index], reserveBlock[index]),
                  "the store could not reserve rows for new records");
    }
    return nextRow[index]++;
}

void ObjectContext::reserveRowsForInserts(const QString& entityName, qint64 count) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "insert of an unknown entity");
    const auto index = size_t(entity->index);
    const qint64 next = impl_->nextRow[index];
    if (count <= 0 || (next != 0 && impl_->reservedUpTo[index] - next + 1 >= count))
        return;
    // The records to come are found by their row: room for them at once, not grown again and again.
    QHash<qint64, ManagedObject*>& rows = impl_->identity[index];
    rows.reserve(rows.size() + count);
    DL_ASSERT(impl_->reserveRows(*entity, next, count), "the store could not reserve rows for new records");
}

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
    for (const EntityDescription& entity : model.entities())
        if (ok && reservedUpTo[size_t(entity.index)] > 0)
            ok = writeSequence(entity, reservedUpTo[size_t(entity.index)]);
    if (!ok || !db->execute("COMMIT"))
        db->execute("ROLLBACK");
    if (sqlite3_get_autocommit(db->handle()) == 0)
        db->execute("ROLLBACK");
    endTransactionState();
    if (!ok)
        std::fill(nextRow.begin(), nextRow.end(), 0); // reserve afresh; rows already given may be lost
    requeueChanges();
}

void ObjectContext::Impl::requeueChanges() {
    // Everything is written again before the next query or save.
    for (ManagedObject* object : changed) {
        object->inStore_ = object->committed_;
        object->dirty_ = object->changed_;
        if (!object->invalid_)
            queueWrite(object);
    }
}

bool ObjectContext::beginTransaction(Error* error) {
    if (!impl_->beginTransaction(error))
        return false;
    impl_->explicitTransaction = true;
    return true;
}

bool ObjectContext::tryBeginTransaction(bool& busy, Error* error) {
    impl_->db->setWaitsForWriteLock(false);
    Error failure;
    const bool begun = beginTransaction(&failure);
    impl_->db->setWaitsForWriteLock(true);
    busy = !begun && (impl_->db->lastErrorCode() & 0xff) == SQLITE_BUSY;
    if (!begun && !busy && error != nullptr)
        *error = failure;
    return begun;
}

void ObjectContext::rollback() {
    if (impl_->inTransaction) {
        impl_->db->execute("ROLLBACK");
        // Reservations made inside the transaction are gone with it.
        std::fill(impl_->nextRow.begin(), impl_->nextRow.end(), 0);
    }
    impl_->endTransactionState();
    impl_->writeQueue.clear();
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
        impl_->identity[entityIndex].insert(object->row_, object);
        if (!impl_->readValues(object, false)) {
            object->invalid_ = true;
            impl_->identity[entityIndex].remove(object->row_);
        }
    }
    undo_.removeAllActions();
    impl_->postFeed();
}
