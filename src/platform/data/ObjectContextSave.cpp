#include "platform/data/ObjectContext.h"

#include "platform/data/ChangeFeed.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/ObjectContextImpl.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

#include <QSet>

// Saving: validation, the uniqueness of identities, change capture and the commit.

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

QList<ObjectContext::ValidationFailure> ObjectContext::validatePendingChanges() {
    // The validators' queries share one writing of the changes.
    Impl::QueryScope query(*impl_);
    QList<ValidationFailure> failures;
    const std::vector<ManagedObject*> snapshot = impl_->changed;
    for (ManagedObject* object : snapshot) {
        std::optional<Error> error;
        bool ok = true;
        if (object->invalid_)
            continue;
        if (object->deleted_) {
            if (object->committed_)
                ok = object->validateForDelete(error);
        } else if (object->inserted_) {
            ok = object->validateForInsert(error);
        } else if (object->updated_) {
            ok = object->validateForUpdate(error);
        }
        if (!ok || error)
            failures.append(ValidationFailure{
                object, error.value_or(Error::make(DLDataErrorDomain, 1550,
                                                   QStringLiteral("The record is not valid.")))});
    }
    return failures;
}

namespace {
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
    impl_->postFeed();
    if (wrote && impl_->tracksFeed())
        ChangeFeed::shared().postSaved();
    return true;
}

bool ObjectContext::commitChanges(SaveNotification& notification, Error* error) {
    // A failed save gives the write lock up at once; the changes stay here and are written again later.
    auto fail = [&](const Error& reason) {
        impl_->releaseTransactionKeepingChanges();
        if (error != nullptr)
            *error = reason;
        return false;
    };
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
                impl_->db->execute("RELEASE dl_capture");
                return fail(observerError);
            }
            impl_->db->execute("RELEASE dl_capture");
        }
    }

    if (commitHook_) {
        if (!impl_->beginTransaction(&storeError))
            return fail(storeError);
        Error hookError;
        if (!commitHook_(*this, &hookError))
            return fail(hookError);
    }

    if (impl_->inTransaction && !impl_->db->execute("COMMIT", &storeError))
        return fail(storeError);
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
            impl_->graveyard[size_t(object->entity_->index)].remove(object->row_);
            object->committed_ = false;
        } else if (object->inserted_) {
            notification.inserted.append(id);
            object->committed_ = true;
        } else if (object->updated_) {
            notification.updated.append(id);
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
            const ManagedObject::SlotMask travelling = insert ? object->changed_ : object->captured_;
            for (const AttributeDescription& attribute : object->entity_->attributes)
                if (attribute.name != QLatin1String("cloudID") &&
                    ManagedObject::inMask(travelling, attribute.slot))
                    change.values.insert(attribute.name, object->values_.at(attribute.slot));
            for (const RelationshipDescription& relationship : object->entity_->relationships) {
                if (relationship.toMany || !ManagedObject::inMask(travelling, relationship.slot))
                    continue;
                ManagedObject* target = object->toOneAt(relationship.slot);
                change.relationships.insert(relationship.name, target ? target->cloudID() : QString());
            }
            if (change.operation == CapturedChange::Operation::Update && change.values.isEmpty() &&
                change.relationships.isEmpty())
                continue;
        }
        changes.append(change);
    }
    return changes;
}
