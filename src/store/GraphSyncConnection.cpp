#include "store/GraphSyncConnection.h"

#include "platform/data/DataModel.h"
#include "platform/data/EntityDescription.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/sync/SyncError.h"

#include <QJsonArray>
#include <QSet>
#include <QVarLengthArray>

namespace {

const QString kCloudID = QStringLiteral("cloudID");

class CaptureOff {
public:
    explicit CaptureOff(ObjectContext& context) : context_(context) {
        context_.setChangeCaptureEnabled(false);
    }
    ~CaptureOff() { context_.setChangeCaptureEnabled(true); }
    CaptureOff(const CaptureOff&) = delete;
    CaptureOff& operator=(const CaptureOff&) = delete;

private:
    ObjectContext& context_;
};

SyncAttributeType syncType(AttributeType type) {
    switch (type) {
    case AttributeType::Text:
        return SyncAttributeType::Text;
    case AttributeType::Decimal:
        return SyncAttributeType::Decimal;
    case AttributeType::Day:
        return SyncAttributeType::Day;
    case AttributeType::Instant:
        return SyncAttributeType::Instant;
    case AttributeType::Boolean:
        return SyncAttributeType::Boolean;
    case AttributeType::Integer:
        return SyncAttributeType::Integer;
    case AttributeType::Archived:
        return SyncAttributeType::Json;
    }
    return SyncAttributeType::Text;
}

} // namespace

namespace GraphSyncValues {

SyncSchema schemaFor(const DataModel& model) {
    QList<SyncEntity> entities;
    for (const EntityDescription& description : model.entities()) {
        SyncEntity entity;
        entity.name = description.name;
        for (const AttributeDescription& attribute : description.attributes)
            if (attribute.name != kCloudID)
                entity.attributes.append({attribute.name, syncType(attribute.type)});
        for (const RelationshipDescription& relationship : description.relationships)
            if (!relationship.toMany)
                entity.toOne.append({relationship.name, relationship.destinationEntity});
        entities.append(entity);
    }
    return SyncSchema(entities);
}

QJsonValue toJson(SyncAttributeType type, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case SyncAttributeType::Text:
        return value.toString();
    case SyncAttributeType::Decimal:
        return value.value<Decimal>().toString();
    case SyncAttributeType::Day:
        return value.value<Date>().toDayString();
    case SyncAttributeType::Instant:
        return QString::number(value.value<Date>().toMSecsSinceEpoch());
    case SyncAttributeType::Boolean:
        return value.toBool();
    case SyncAttributeType::Integer:
        return QString::number(value.toLongLong());
    case SyncAttributeType::Json:
        return QJsonValue::fromVariant(value);
    }
    return QJsonValue::Null;
}

QVariant fromJson(SyncAttributeType type, const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return {};
    switch (type) {
    case SyncAttributeType::Text:
        return value.toString();
    case SyncAttributeType::Decimal: {
        const std::optional<Decimal> decimal = Decimal::fromString(value.toString());
        return decimal ? QVariant::fromValue(*decimal) : QVariant();
    }
    case SyncAttributeType::Day: {
        const std::optional<Date> day = Date::fromDayString(value.toString());
        return day ? QVariant::fromValue(*day) : QVariant();
    }
    case SyncAttributeType::Instant: {
        bool ok = false;
        const qint64 msecs = value.toString().toLongLong(&ok);
        return ok ? QVariant::fromValue(Date::fromMSecsSinceEpoch(msecs)) : QVariant();
    }
    case SyncAttributeType::Boolean:
        return value.toBool();
    case SyncAttributeType::Integer: {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case SyncAttributeType::Json:
        return value.toVariant();
    }
    return {};
}

} // namespace GraphSyncValues

// ---- Capture

GraphSyncCapture::GraphSyncCapture(std::shared_ptr<SyncCapture> capture, const DataModel& model)
    : capture_(std::move(capture)), schema_(GraphSyncValues::schemaFor(model)) {}

bool GraphSyncCapture::captureChanges(ObjectContext& context, const QList<CapturedChange>& changes,
                                      Error* error) {
    if (!capture_->isActive())
        return true;
    QList<SyncChange> converted;
    converted.reserve(changes.size());
    for (const CapturedChange& change : changes) {
        const SyncEntity* entity = schema_.entity(change.entityName);
        if (entity == nullptr || change.cloudID.isEmpty())
            continue;
        SyncChange out;
        out.entity = change.entityName;
        out.cloudId = change.cloudID;
        switch (change.operation) {
        case CapturedChange::Operation::Insert:
            out.operation = SyncChange::Operation::Insert;
            break;
        case CapturedChange::Operation::Update:
            out.operation = SyncChange::Operation::Update;
            break;
        case CapturedChange::Operation::Delete:
            out.operation = SyncChange::Operation::Delete;
            break;
        }
        for (auto it = change.values.cbegin(); it != change.values.cend(); ++it)
            if (const SyncAttribute* attribute = entity->attribute(it.key()))
                out.values.insert(it.key(), GraphSyncValues::toJson(attribute->type, it.value()));
        for (auto it = change.relationships.cbegin(); it != change.relationships.cend(); ++it)
            if (entity->relationship(it.key()))
                out.values.insert(it.key(), it.value().isNull() ? QJsonValue(QJsonValue::Null) : it.value());
        converted.append(out);
    }
    if (std::optional<Error> failure = capture_->record(context.connection(), converted)) {
        if (error)
            *error = *failure;
        return false;
    }
    return true;
}

// ---- The engine's connection

GraphSyncConnection::GraphSyncConnection(std::shared_ptr<PersistentStore> store,
                                         std::shared_ptr<CommittedChanges> committed)
    : store_(std::move(store)), committed_(std::move(committed)), context_(store_->newContext()),
      schema_(GraphSyncValues::schemaFor(store_->model())) {
    if (context_)
        context_->undoManager().disableUndoRegistration();
    // What the other contexts save is taken in before each of the engine's transactions, so that the
    // records held here never carry values older than the store's.
    std::shared_ptr<OtherSaves> others = otherSaves_;
    const ObjectContext* own = context_.get();
    listenerToken_ = store_->addSaveListener([others, own](const SaveNotification& saved) {
        if (saved.context == own)
            return;
        QMutexLocker lock(&others->mutex);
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
    const SyncEntity* entity = schema_.entity(object->entity().name);
    if (entity == nullptr)
        return values;
    for (const SyncAttribute& attribute : entity->attributes)
        values.insert(attribute.name,
                      GraphSyncValues::toJson(attribute.type, object->valueForKey(attribute.name)));
    for (const SyncRelationship& relationship : entity->toOne) {
        ManagedObject* target = object->toOneForKey(relationship.name);
        values.insert(relationship.name,
                      target ? QJsonValue(target->cloudID()) : QJsonValue(QJsonValue::Null));
    }
    return values;
}

bool GraphSyncConnection::forEachObject(
    const std::function<void(const QString&, const QString&, const QJsonObject&)>& visit) {
    if (!context_)
        return false;
    takeInOtherSaves();
    for (const SyncEntity& entity : schema_.entities()) {
        const QList<ManagedObject*> objects =
            context_->executeFetchRequest(FetchRequest::forEntity(entity.name));
        for (ManagedObject* object : objects) {
            const QString cloudId = object->cloudID();
            if (!cloudId.isEmpty())
                visit(entity.name, cloudId, valuesOf(object));
        }
    }
    return true;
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

std::optional<Error> GraphSyncConnection::applyValues(const QString& entityName, const QString& cloudId,
                                                      const QJsonObject& values, bool* inserted) {
    const SyncEntity* entity = schema_.entity(entityName);
    const EntityDescription* description = store_->model().entity(entityName);
    if (entity == nullptr || description == nullptr || !context_)
        return syncError(SyncErrorCode::DamagedFile, QStringLiteral("Unknown entity %1").arg(entityName));
    // Changes from other computers are not captured again; the repairs made after them are.
    const CaptureOff captureOff(*context_);
    ManagedObject* object = find(entityName, cloudId);
    // Targets are found before a new record is made: a lookup that reaches the store writes the pending
    // records first, and a record written before its values are set is written a second time.
    // A target that is not here (deleted on this computer) leaves the relationship empty; the validation
    // after the merge then decides what becomes of the record.
    QVarLengthArray<ManagedObject*, 8> targets;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (const SyncRelationship* relationship = entity->relationship(it.key()))
            targets.append(it.value().isString() ? find(relationship->targetEntity, it.value().toString())
                                                 : nullptr);
    if (inserted)
        *inserted = object == nullptr;
    if (object == nullptr) {
        QVariantMap initial;
        if (description->hasCloudIDAttribute())
            initial.insert(kCloudID, cloudId);
        object = context_->insertNewObject(entityName, initial);
        known_[entityName].insert(cloudId, object);
    }
    qsizetype nextTarget = 0;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (const SyncAttribute* attribute = entity->attribute(it.key()))
            object->setValueForKey(it.key(), GraphSyncValues::fromJson(attribute->type, it.value()));
        else if (entity->relationship(it.key()))
            object->setToOneForKey(it.key(), targets[nextTarget++]);
    }
    return std::nullopt;
}

std::optional<Error> GraphSyncConnection::applyDelete(const QString& entity, const QString& cloudId,
                                                      QList<SyncObjectKey>* alsoDeleted) {
    ManagedObject* object = find(entity, cloudId);
    if (object == nullptr || object->isDeleted())
        return std::nullopt;
    const CaptureOff captureOff(*context_);
    QSet<ManagedObject*> before;
    for (ManagedObject* deleted : context_->deletedObjects())
        before.insert(deleted);
    context_->deleteObject(object);
    if (alsoDeleted) {
        for (ManagedObject* deleted : context_->deletedObjects())
            if (deleted != object && !before.contains(deleted) && !deleted->cloudID().isEmpty())
                alsoDeleted->append({deleted->entity().name, deleted->cloudID()});
    }
    return std::nullopt;
}

std::optional<Error> GraphSyncConnection::validate(const SyncChangedObjects&) {
    if (!context_)
        return syncError(SyncErrorCode::StoreFailure, QStringLiteral("The store is not open for sync."));
    const QList<ObjectContext::ValidationFailure> failures = context_->validatePendingChanges();
    if (failures.isEmpty())
        return std::nullopt;
    Error first = failures.first().error;
    if (failures.size() > 1) {
        QList<Error> all;
        for (const ObjectContext::ValidationFailure& failure : failures)
            all.append(failure.error);
        first.detailedErrors = all;
    }
    return first;
}

bool GraphSyncConnection::beginTransaction() {
    known_.clear();
    if (!context_ || !context_->beginTransaction())
        return false;
    useLargePageCache(true);
    // Every save that committed before the write lock was taken is known by now.
    takeInOtherSaves();
    return true;
}

bool GraphSyncConnection::commitTransaction() {
    Error error;
    SaveNotification notification;
    const quint64 token = store_->addSaveListener([&](const SaveNotification& saved) {
        if (saved.context == context_.get())
            notification = saved;
    });
    const bool saved = context_->save(&error);
    store_->removeSaveListener(token);
    known_.clear();
    if (saved)
        useLargePageCache(false);
    if (!saved)
        return false;
    QMutexLocker lock(&committed_->mutex);
    committed_->notification.inserted += notification.inserted;
    committed_->notification.updated += notification.updated;
    committed_->notification.deleted += notification.deleted;
    return true;
}

void GraphSyncConnection::rollbackTransaction() {
    known_.clear();
    if (context_)
        context_->rollback();
    useLargePageCache(false);
}

void GraphSyncConnection::useLargePageCache(bool large) {
    // A merge of a whole baseline writes every page of a large store inside one transaction: with
    // SQLite's small default cache, the pages spill to the log and are read back at random over and
    // over. The larger cache lasts only as long as the transaction, so its memory goes back after.
    if (context_)
        sqlite3_exec(context_->connection(),
                     large ? "PRAGMA cache_size = -131072" : "PRAGMA cache_size = -2000", nullptr, nullptr,
                     nullptr);
}

void GraphSyncConnection::discardCachedState() {
    known_.clear();
    // The connection stays (the engine keeps its handle); the records drop what the rollback undid.
    if (context_)
        context_->rollback();
}
