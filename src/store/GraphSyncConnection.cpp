#include "store/GraphSyncConnection.h"

#include "platform/data/DataModel.h"
#include "platform/data/EntityDescription.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/SortDescriptor.h"
#include "platform/sync/SyncError.h"
#include "store/GraphSyncValues.h"

#include <QSet>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

const QString kCloudID = QStringLiteral("cloudID");
const QString kTransaction = QStringLiteral("Transaction");
const QString kSplitSet = QStringLiteral("SplitSet");
const QString kSplit = QStringLiteral("Split");
const QString kSplits = QStringLiteral("splits");
const QString kSplitSetKey = QStringLiteral("splitSet");       // a transaction's and a split's
const QString kTransactionKey = QStringLiteral("transaction"); // a split set's

// Applying remote changes turns capture off for as long as it runs, whatever way it ends, and puts back
// what was there before.
class CaptureOff {
public:
    explicit CaptureOff(ObjectContext& context) : context_(context), was_(context.isChangeCaptureEnabled()) {
        context_.setChangeCaptureEnabled(false);
    }
    ~CaptureOff() { context_.setChangeCaptureEnabled(was_); }
    CaptureOff(const CaptureOff&) = delete;
    CaptureOff& operator=(const CaptureOff&) = delete;

private:
    ObjectContext& context_;
    bool was_;
};

void setUpForSync(ObjectContext& context) {
    context.undoManager().disableUndoRegistration();
    // What a transaction of the engine would take back (the pages it changed, kept from the savepoint
    // its context opens) stays in memory rather than in a scratch file written page by page: the
    // engine's transactions are a part of a baseline or a merge of change files, each of bounded size.
    sqlite3_exec(context.connection(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

} // namespace

// ---- The engine's connection

GraphSyncConnection::GraphSyncConnection(std::shared_ptr<PersistentStore> store,
                                         std::shared_ptr<CommittedChanges> committed,
                                         std::shared_ptr<SyncCapture> capture)
    : store_(std::move(store)), committed_(std::move(committed)), capture_(std::move(capture)),
      context_(store_->newContext()), schema_(GraphSyncValues::schemaFor(store_->model())) {
    if (context_)
        setUpForSync(*context_);
    const QList<EntityDescription>& entities = store_->model().entities();
    layouts_.resize(size_t(entities.size()));
    for (const EntityDescription& description : entities) {
        const SyncEntity* entity = schema_.entity(description.name);
        if (entity == nullptr)
            continue;
        ValueLayout& layout = layouts_[size_t(description.index)];
        layout.travels = true;
        for (const SyncAttribute& attribute : entity->attributes)
            layout.attributes.append(
                {attribute.name, attribute.type, description.attributeIndex(attribute.name)});
        for (const SyncRelationship& relationship : entity->toOne)
            layout.toOne.append({relationship.name, description.relationshipIndex(relationship.name)});
    }
    // Units are marked when the model has them as this connection knows them: a transaction's split set
    // (its "splitSet", whose "transaction" is the inverse) and the set's "splits".
    const EntityDescription* transaction = store_->model().entity(kTransaction);
    const EntityDescription* splitSet = store_->model().entity(kSplitSet);
    hasUnits_ = transaction && splitSet && store_->model().entity(kSplit) &&
                transaction->relationship(kSplitSetKey) && splitSet->relationship(kTransactionKey) &&
                splitSet->relationship(kSplits) && store_->model().entity(kSplit)->relationship(kSplitSetKey);
    // What the other contexts save is taken in before each of the engine's transactions, so that the
    // records held here never carry values older than the store's.
    std::shared_ptr<OtherSaves> others = otherSaves_;
    others->own = context_.get();
    listenerToken_ = store_->addSaveListener([others](const SaveNotification& saved) {
        QMutexLocker lock(&others->mutex);
        if (saved.context != others->own)
            others->pending.append(saved);
    });
}

GraphSyncConnection::~GraphSyncConnection() {
    store_->removeSaveListener(listenerToken_);
}

void GraphSyncConnection::takeInOtherSaves() {
    QList<SaveNotification> pending;
    {
        QMutexLocker lock(&otherSaves_->mutex);
        pending.swap(otherSaves_->pending);
    }
    for (const SaveNotification& saved : pending)
        context_->mergeChangesFromSave(saved);
}

sqlite3* GraphSyncConnection::database() {
    return context_ ? context_->connection() : nullptr;
}

QJsonObject GraphSyncConnection::valuesOf(ManagedObject* object) const {
    QJsonObject values;
    const int index = object->entity().index;
    if (index < 0 || size_t(index) >= layouts_.size() || !layouts_[size_t(index)].travels)
        return values;
    const ValueLayout& layout = layouts_[size_t(index)];
    for (const ValueLayout::Attribute& attribute : layout.attributes)
        values.insert(attribute.name,
                      GraphSyncValues::toJson(attribute.type, object->valueOfAttributeAt(attribute.index)));
    for (const ValueLayout::ToOne& relationship : layout.toOne) {
        ManagedObject* target = object->toOneOfRelationshipAt(relationship.index);
        values.insert(relationship.name,
                      target ? QJsonValue(target->cloudID()) : QJsonValue(QJsonValue::Null));
    }
    return values;
}

bool GraphSyncConnection::forEachObject(const ObjectVisitor& visit) {
    if (!context_)
        return false;
    bool ok = true;
    for (const SyncEntity& entity : schema_.entities())
        ok = forEachObjectOf(entity.name,
                             [&](const QString& name, const QString& cloudId, const QJsonObject& values,
                                 bool) { visit(name, cloudId, values); }) &&
             ok;
    return ok;
}

namespace {
constexpr int kPageSize = 1000;
} // namespace

// The global identifiers of target rows: those the running page knows (a unit's transaction or split
// set), then, for other targets, every identifier of the target entity, read once on first need.
class GraphSyncConnection::TargetIdentities {
public:
    explicit TargetIdentities(ObjectContext& context) : context_(context) {}
    QHash<QString, QHash<qint64, QString>> known;

    QString identity(const QString& entity, qint64 row) {
        if (const auto it = known.constFind(entity); it != known.cend())
            if (const auto found = it->constFind(row); found != it->cend())
                return found.value();
        auto all = all_.find(entity);
        if (all == all_.end()) {
            all = all_.insert(entity, {});
            const EntityDescription* description = context_.model().entity(entity);
            if (description && description->hasCloudIDAttribute()) {
                for (const ObjectContext::ValueRow& target :
                     context_.fetchValues(FetchRequest::forEntity(entity), {kCloudID}))
                    all->insert(target.rowID, target.values.value(0).toString());
            } else if (description) {
                // Known otherwise (a currency by its code): few, read as records.
                for (ManagedObject* target : context_.executeFetchRequest(FetchRequest::forEntity(entity)))
                    all->insert(target->objectID().rowID(), target->cloudID());
            }
        }
        return all->value(row);
    }

private:
    ObjectContext& context_;
    QHash<QString, QHash<qint64, QString>> all_;
};

QStringList GraphSyncConnection::rawKeys(const ValueLayout& layout) {
    QStringList keys{kCloudID};
    for (const ValueLayout::Attribute& attribute : layout.attributes)
        keys.append(attribute.name);
    for (const ValueLayout::ToOne& relationship : layout.toOne)
        keys.append(relationship.name);
    return keys;
}

QJsonObject GraphSyncConnection::rawValues(const ValueLayout& layout, const QVariantList& row,
                                           const QStringList& targetEntities, TargetIdentities& targets) {
    QJsonObject values;
    qsizetype column = 1;
    for (const ValueLayout::Attribute& attribute : layout.attributes)
        values.insert(attribute.name, GraphSyncValues::toJson(attribute.type, row.value(column++)));
    for (qsizetype i = 0; i < layout.toOne.size(); ++i) {
        const QVariant target = row.value(column++);
        values.insert(layout.toOne[i].name,
                      target.isValid() ? QJsonValue(targets.identity(targetEntities[i], target.toLongLong()))
                                       : QJsonValue(QJsonValue::Null));
    }
    return values;
}

bool GraphSyncConnection::forEachObjectOf(const QString& entity, const UnitVisitor& visit) {
    if (!context_ || schema_.entity(entity) == nullptr)
        return false;
    const EntityDescription* description = store_->model().entity(entity);
    if (description == nullptr)
        return false;
    if (!description->hasCloudIDAttribute()) {
        // Known otherwise (a currency by its code, the one settings record): few, read as records.
        takeInOtherSaves();
        for (ManagedObject* object : context_->executeFetchRequest(FetchRequest::forEntity(entity)))
            if (const QString cloudId = object->cloudID(); !cloudId.isEmpty())
                visit(entity, cloudId, valuesOf(object), false);
        return true;
    }
    // Read raw, by rows and columns, a page at a time in the order of global identifiers: no record is
    // made, so that reading a large store holds no more than a page.
    TargetIdentities targets(*context_);
    struct Source {
        const ValueLayout* layout = nullptr;
        QStringList keys;
        QStringList targetEntities;
        int toOneColumn(const QString& name) const { return int(keys.indexOf(name)); }
    };
    const auto sourceOf = [&](const QString& name) {
        Source source;
        const EntityDescription* described = store_->model().entity(name);
        source.layout = &layouts_[size_t(described->index)];
        source.keys = rawKeys(*source.layout);
        for (const ValueLayout::ToOne& relationship : source.layout->toOne)
            source.targetEntities.append(
                described->relationships[size_t(relationship.index)].destinationEntity);
        return source;
    };
    const Source main = sourceOf(entity);
    const bool transactions = hasUnits_ && entity == kTransaction;
    const bool splitSets = hasUnits_ && entity == kSplitSet;
    // A transaction's split set and splits follow it as one unit: it is valid only with all of them.
    // They are visited with their transaction; in their own entity's turn only those without one.
    std::optional<Predicate> only;
    if (splitSets)
        only = Predicate::isNull(kTransactionKey);
    else if (hasUnits_ && entity == kSplit)
        only = Predicate::isNull(kSplitSetKey);
    const Source splitSetSource = hasUnits_ ? sourceOf(kSplitSet) : Source();
    const Source splitSource = hasUnits_ ? sourceOf(kSplit) : Source();
    const auto byOwner = [](const QList<ObjectContext::ValueRow>& rows, int column) {
        QHash<qint64, QList<const ObjectContext::ValueRow*>> grouped;
        for (const ObjectContext::ValueRow& row : rows)
            if (const QVariant owner = row.values.value(column); owner.isValid())
                grouped[owner.toLongLong()].append(&row);
        return grouped;
    };
    QString after = QStringLiteral(""); // below every identifier, and not null
    for (;;) {
        QList<Predicate> conditions{Predicate::compare(kCloudID, Predicate::Operator::Greater, after)};
        if (only)
            conditions.append(*only);
        FetchRequest request = FetchRequest::forEntity(entity, Predicate::andPredicate(conditions));
        request.sortDescriptors = {SortDescriptor::by(kCloudID)};
        request.fetchLimit = kPageSize;
        const QList<ObjectContext::ValueRow> page = context_->fetchValues(request, main.keys);
        if (page.isEmpty())
            break;
        const QString last = page.last().values.value(0).toString();
        // The units of the page: split sets by their transaction, splits by their split set.
        QList<ObjectContext::ValueRow> setRows, splitRows;
        QHash<qint64, QList<const ObjectContext::ValueRow*>> setsOf, splitsOf;
        if (transactions || splitSets) {
            const QString ownerKey = transactions ? kTransactionKey + u'.' + kCloudID : kCloudID;
            if (transactions) {
                FetchRequest sets = FetchRequest::forEntity(
                    kSplitSet, Predicate::andPredicate(
                                   {Predicate::compare(ownerKey, Predicate::Operator::Greater, after),
                                    Predicate::compare(ownerKey, Predicate::Operator::LessOrEqual, last)}));
                setRows = context_->fetchValues(sets, splitSetSource.keys);
                setsOf = byOwner(setRows, splitSetSource.toOneColumn(kTransactionKey));
                QHash<qint64, QString>& knownTransactions = targets.known[kTransaction];
                for (const ObjectContext::ValueRow& row : page)
                    knownTransactions.insert(row.rowID, row.values.value(0).toString());
            }
            QHash<qint64, QString>& knownSets = targets.known[kSplitSet];
            knownSets.clear();
            for (const ObjectContext::ValueRow& row : transactions ? setRows : page)
                knownSets.insert(row.rowID, row.values.value(0).toString());
            const QString splitOwnerKey = kSplitSetKey + u'.' + ownerKey;
            QList<Predicate> splitConditions{
                Predicate::compare(splitOwnerKey, Predicate::Operator::Greater, after),
                Predicate::compare(splitOwnerKey, Predicate::Operator::LessOrEqual, last)};
            if (splitSets)
                splitConditions.append(Predicate::isNull(kSplitSetKey + u'.' + kTransactionKey));
            splitRows = context_->fetchValues(
                FetchRequest::forEntity(kSplit, Predicate::andPredicate(splitConditions)), splitSource.keys);
            splitsOf = byOwner(splitRows, splitSource.toOneColumn(kSplitSetKey));
        }
        const auto visitSplitSet = [&](const ObjectContext::ValueRow& set, bool continuesUnit) {
            visit(kSplitSet, set.values.value(0).toString(),
                  rawValues(*splitSetSource.layout, set.values, splitSetSource.targetEntities, targets),
                  continuesUnit);
            for (const ObjectContext::ValueRow* split : splitsOf.value(set.rowID))
                if (const QString id = split->values.value(0).toString(); !id.isEmpty())
                    visit(kSplit, id,
                          rawValues(*splitSource.layout, split->values, splitSource.targetEntities, targets),
                          true);
        };
        for (const ObjectContext::ValueRow& row : page) {
            const QString cloudId = row.values.value(0).toString();
            if (splitSets) {
                visitSplitSet(row, false);
                continue;
            }
            visit(entity, cloudId, rawValues(*main.layout, row.values, main.targetEntities, targets), false);
            for (const ObjectContext::ValueRow* set : setsOf.value(row.rowID))
                if (!set->values.value(0).toString().isEmpty())
                    visitSplitSet(*set, true);
        }
        if (transactions)
            targets.known[kTransaction].clear();
        after = last;
        if (page.size() < kPageSize)
            break;
    }
    return true;
}

bool GraphSyncConnection::marksUnits() const {
    return hasUnits_;
}

ManagedObject* GraphSyncConnection::find(const QString& entity, const QString& cloudId) {
    if (!context_ || cloudId.isEmpty() || store_->model().entity(entity) == nullptr)
        return nullptr;
    // Inside the engine's transaction nothing but this context changes the store, so a record found or
    // made here stays the one with its identity unless this context deletes it or changes its identity.
    QHash<QString, ManagedObject*>& known = known_[entity];
    if (const auto it = known.constFind(cloudId); it != known.cend()) {
        ManagedObject* object = it.value();
        if (object->isValid() && !object->isDeleted() && object->cloudID() == cloudId)
            return object;
        known.erase(it);
    }
    ManagedObject* object = context_->objectWithCloudID(entity, cloudId);
    if (object != nullptr)
        known.insert(cloudId, object);
    return object;
}

bool GraphSyncConnection::exists(const QString& entity, const QString& cloudId) {
    return find(entity, cloudId) != nullptr;
}

std::optional<QJsonValue> GraphSyncConnection::valueOf(const QString& entity, const QString& cloudId,
                                                       const QString& key) {
    ManagedObject* object = find(entity, cloudId);
    if (object == nullptr)
        return std::nullopt;
    const QJsonObject values = valuesOf(object);
    return values.contains(key) ? values.value(key) : QJsonValue(QJsonValue::Null);
}

std::optional<Error> GraphSyncConnection::applyValues(const QString& entityName, const QString& cloudId,
                                                      const QJsonObject& values, bool* inserted) {
    const SyncEntity* entity = schema_.entity(entityName);
    const EntityDescription* description = store_->model().entity(entityName);
    if (entity == nullptr || description == nullptr || !context_)
        return syncError(SyncErrorCode::DamagedFile, QStringLiteral("Unknown entity %1").arg(entityName));
    // Every value is read before anything changes, so a change that does not fit applies not at all.
    QVariantMap attributes;
    QMap<QString, QString> targets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (const SyncAttribute* attribute = entity->attribute(it.key())) {
            std::optional<QVariant> value = GraphSyncValues::fromJson(attribute->type, it.value());
            if (!value)
                return syncError(
                    SyncErrorCode::DamagedFile,
                    QStringLiteral("The value of %1.%2 has the wrong form.").arg(entityName, it.key()));
            attributes.insert(it.key(), std::move(*value));
        } else if (entity->relationship(it.key()) && (it.value().isString() || it.value().isNull())) {
            targets.insert(it.key(), it.value().toString());
        } else {
            return syncError(SyncErrorCode::DamagedFile,
                             QStringLiteral("%1 has no value %2.").arg(entityName, it.key()));
        }
    }

    // A record known by its code keeps it: a change that gives it another would make it another record
    // (two of one currency).
    const bool knownByCode =
        !description->hasCloudIDAttribute() && description->attribute(QStringLiteral("code")) != nullptr;
    if (knownByCode && attributes.contains(QStringLiteral("code")) &&
        attributes.value(QStringLiteral("code")).toString() != cloudId)
        return syncError(
            SyncErrorCode::DamagedFile,
            QStringLiteral("A change gives %1 %2 another code.").arg(entityName, cloudId.left(64)));

    // Changes from other computers are not captured again; the repairs made after them are.
    const CaptureOff captureOff(*context_);
    ManagedObject* object = find(entityName, cloudId);
    // Targets are found before a new record is made: a lookup that reaches the store writes the pending
    // records first, and a record written before its values are set is written a second time.
    // A target that is not here (deleted on this computer) leaves the relationship empty; the validation
    // after the merge then decides what becomes of the record.
    QVarLengthArray<ManagedObject*, 8> targetObjects;
    for (auto it = targets.constBegin(); it != targets.constEnd(); ++it)
        targetObjects.append(
            it.value().isEmpty() ? nullptr : find(entity->relationship(it.key())->targetEntity, it.value()));
    if (inserted)
        *inserted = object == nullptr;
    if (object == nullptr) {
        // The record's identity is set first, whatever the change carries: a global identifier, or the
        // code of a record known by its code (a currency).
        QVariantMap identity;
        if (description->hasCloudIDAttribute())
            identity.insert(kCloudID, cloudId);
        else if (knownByCode)
            identity.insert(QStringLiteral("code"), cloudId);
        object = context_->insertNewObject(entityName, identity);
        if (object->cloudID() != cloudId) {
            // A single record (the settings) has one identity; a change naming another would add a
            // second one.
            context_->deleteObject(object);
            return syncError(SyncErrorCode::DamagedFile,
                             QStringLiteral("%1 has no record %2.").arg(entityName, cloudId.left(64)));
        }
        known_[entityName].insert(cloudId, object);
    }
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        object->setValueForKey(it.key(), it.value());
    qsizetype next = 0;
    for (auto it = targets.constBegin(); it != targets.constEnd(); ++it) {
        ManagedObject* target = targetObjects[next++];
        if (ManagedObject* former = object->toOneForKey(it.key()); former && former != target)
            formerTargets_.append(former);
        object->setToOneForKey(it.key(), target);
    }
    return std::nullopt;
}

std::optional<Error> GraphSyncConnection::applyDelete(const QString& entity, const QString& cloudId,
                                                      QList<SyncObjectKey>* alsoDeleted) {
    ManagedObject* object = find(entity, cloudId);
    if (object == nullptr || object->isDeleted())
        return std::nullopt;
    const EntityDescription& description = object->entity();
    if (!description.hasCloudIDAttribute() && description.attribute(QStringLiteral("code")) == nullptr)
        // The single record (the settings) lives as long as the store: without it the store is unusable.
        return syncError(
            SyncErrorCode::DamagedFile,
            QStringLiteral("A change deletes the %1 record, which every store keeps.").arg(entity));
    for (const RelationshipDescription& relationship : description.relationships)
        if (!relationship.toMany)
            if (ManagedObject* former = object->toOneForKey(relationship.name))
                formerTargets_.append(former);
    const CaptureOff captureOff(*context_);
    QSet<ManagedObject*> before;
    for (ManagedObject* deleted : context_->deletedObjects())
        before.insert(deleted);
    context_->deleteObject(object);
    for (ManagedObject* deleted : context_->deletedObjects()) {
        if (deleted == object || before.contains(deleted) || deleted->cloudID().isEmpty())
            continue;
        cascaded_.append(deleted);
        if (alsoDeleted)
            alsoDeleted->append({deleted->entity().name, deleted->cloudID()});
    }
    return std::nullopt;
}

QList<ManagedObject*> GraphSyncConnection::ownersOfChangedRecords() {
    QList<ManagedObject*> owners;
    if (!context_)
        return owners;
    QList<ManagedObject*> pending = context_->insertedObjects() + context_->updatedObjects();
    QSet<ManagedObject*> seen(pending.begin(), pending.end());
    for (ManagedObject* object : context_->deletedObjects())
        seen.insert(object);
    for (ManagedObject* former : formerTargets_) {
        if (former->isDeleted() || seen.contains(former))
            continue;
        seen.insert(former);
        owners.append(former);
        pending.append(former);
    }
    for (qsizetype i = 0; i < pending.size(); ++i) {
        for (const RelationshipDescription& relationship : pending[i]->entity().relationships) {
            if (relationship.toMany)
                continue;
            ManagedObject* target = pending[i]->toOneForKey(relationship.name);
            if (target == nullptr || target->isDeleted() || seen.contains(target))
                continue;
            seen.insert(target);
            owners.append(target);
            pending.append(target);
        }
    }
    return owners;
}

std::optional<Error> GraphSyncConnection::validate(const SyncChangedObjects&) {
    if (!context_)
        return syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store is not open for sync."));
    // Every record the merge touched is pending in this context, the ones the delete rules changed too.
    QList<ObjectContext::ValidationFailure> failures = context_->validatePendingChanges();
    for (ManagedObject* owner : ownersOfChangedRecords()) {
        std::optional<Error> error;
        if (!owner->validateForUpdate(error) || error)
            failures.append(ObjectContext::ValidationFailure{
                owner, error.value_or(Error::make(DLDataErrorDomain, 1550,
                                                  QStringLiteral("The record is not valid.")))});
    }
    if (failures.isEmpty())
        return std::nullopt;
    QList<Error> errors;
    for (const ObjectContext::ValidationFailure& failure : failures) {
        const QList<Error> parts =
            failure.error.isMultiple() ? failure.error.detailedErrors : QList<Error>{failure.error};
        for (Error part : parts) {
            // Named the way every computer names the record, for the log and the repair.
            part.userInfo.insert(QStringLiteral("entity"), failure.object->entity().name);
            part.userInfo.insert(QStringLiteral("cloudId"), failure.object->cloudID());
            errors.append(part);
        }
    }
    if (errors.size() == 1)
        return errors.first();
    Error multiple =
        Error::make(DLDataErrorDomain, 1560, QStringLiteral("Multiple validation errors occurred."));
    multiple.detailedErrors = errors;
    return multiple;
}

bool GraphSyncConnection::beginTransaction() {
    formerTargets_.clear();
    known_.clear();
    if (!context_ || !context_->beginTransaction())
        return false;
    useLargePageCache(true);
    // Every save that committed before the write lock was taken is known by now.
    takeInOtherSaves();
    return true;
}

std::optional<Error> GraphSyncConnection::journalCascadedDeletes() {
    // What the delete rules removed here follows from this computer's own state, which the computer the
    // delete came from may not have shared: a record moved here under the deleted one, say, is still
    // elsewhere there. These deletes travel like any change of ours, so every computer removes them.
    QList<SyncChange> deletes;
    for (ManagedObject* object : std::as_const(cascaded_)) {
        if (!object->isDeleted())
            continue;
        SyncChange change;
        change.entity = object->entity().name;
        change.cloudId = object->cloudID();
        change.operation = SyncChange::Operation::Delete;
        deletes.append(change);
    }
    cascaded_.clear();
    if (deletes.isEmpty() || !capture_ || !capture_->isActive())
        return std::nullopt;
    return capture_->record(context_->connection(), deletes);
}

bool GraphSyncConnection::commitTransaction() {
    if (std::optional<Error> failure = journalCascadedDeletes()) {
        lastError_ = *failure;
        return false;
    }
    SaveNotification notification;
    const quint64 token = store_->addSaveListener([&](const SaveNotification& saved) {
        if (saved.context == context_.get())
            notification = saved;
    });
    const bool saved = context_->save(&lastError_);
    store_->removeSaveListener(token);
    known_.clear();
    if (!saved)
        return false;
    formerTargets_.clear();
    useLargePageCache(false);
    if (!committed_)
        return true;
    QMutexLocker lock(&committed_->mutex);
    committed_->notification.append(notification);
    return true;
}

void GraphSyncConnection::rollbackTransaction() {
    formerTargets_.clear();
    cascaded_.clear();
    known_.clear();
    if (context_)
        context_->rollback();
    useLargePageCache(false);
}

void GraphSyncConnection::discardCachedState() {
    // The connection stays (the engine keeps its handle); the records drop what the rollback undid.
    formerTargets_.clear();
    cascaded_.clear();
    known_.clear();
    if (context_)
        context_->rollback();
}

void GraphSyncConnection::releaseRecords() {
    // A context keeps every record it ever made: after a baseline of a large store, all of them. A new
    // one (on a connection of its own) starts empty; what the old one held is released with it.
    if (!context_ || context_->hasChanges())
        return;
    std::unique_ptr<ObjectContext> fresh = store_->newContext();
    if (!fresh)
        return;
    setUpForSync(*fresh);
    fresh->setChangeCaptureEnabled(context_->isChangeCaptureEnabled());
    formerTargets_.clear();
    cascaded_.clear();
    known_.clear();
    {
        // Saves of other contexts until now are in the store, where the new context reads them.
        QMutexLocker lock(&otherSaves_->mutex);
        otherSaves_->own = fresh.get();
        otherSaves_->pending.clear();
    }
    context_ = std::move(fresh);
}

void GraphSyncConnection::letWaitingWritersGo() {
    // Every context of the store waits for the lock through the store, which tells who waits: nobody
    // waiting, nobody is kept waiting by going straight on. A save takes well under this bound.
    constexpr int kLongestSaveMs = 100;
    store_->writeLockWaits().letWaitingWritersGo(kLongestSaveMs);
}

void GraphSyncConnection::useLargePageCache(bool large) {
    // A merge of a whole baseline writes every page of a large store inside one transaction: with a
    // small cache the pages spill to the log and are read back at random, again and again. The larger
    // cache lasts only as long as the transaction; after it the connection's own size comes back.
    if (!context_)
        return;
    sqlite3* db = context_->connection();
    if (large) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            ordinaryCacheSize_ = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    } else {
        // The size is a number read from this connection, never outside text.
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(ordinaryCacheSize_);
        sqlite3_exec(db, restore.constData(), nullptr, nullptr, nullptr);
    }
}
