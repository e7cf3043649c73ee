/*
 * Gives the sync engine access to an object graph through one ObjectContext that this connection
 * owns. Reading turns each object into JSON keyed by entity and cloud ID; applying checks incoming
 * JSON against the model, then changes managed objects that stay pending in the context. A merge
 * therefore begins a transaction, applies values and deletes, validates the pending objects and
 * commits through the context's save, or rolls back. The calls share that context, so each sees
 * what earlier ones changed.
 */
#include "platform/sync/GraphStoreConnection.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/sync/GraphSyncValues.h"
#include "platform/sync/SyncError.h"

#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
// Applying remote changes turns capture off for as long as it runs, whatever way it ends.
class CaptureOff {
public:
    // The earlier setting is remembered rather than assumed to be on, so a context that already
    // had capture off still has it off afterwards.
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

QString keyText(const QString& entity, const QString& cloudId) {
    return entity + u'\n' + cloudId;
}
} // namespace

std::unique_ptr<GraphStoreConnection>
GraphStoreConnection::open(const std::shared_ptr<PersistentStore>& store, Error* error) {
    std::unique_ptr<ObjectContext> context = store->newContext(error);
    if (!context)
        return nullptr;
    return std::unique_ptr<GraphStoreConnection>(new GraphStoreConnection(std::move(context)));
}

// The schema is built from context_, since the parameter has been moved from by then. Members
// initialise in declaration order, so context_ must stay declared before schema_.
GraphStoreConnection::GraphStoreConnection(std::unique_ptr<ObjectContext> context)
    : context_(std::move(context)), schema_(GraphSyncValues::schemaFromModel(context_->model())) {}

GraphStoreConnection::~GraphStoreConnection() = default;

sqlite3* GraphStoreConnection::database() {
    return context_->connection();
}

// Answers null both for an entity the model lacks and for an identifier without a record. The
// model is asked first, so an unknown entity name never reaches the lookup.
ManagedObject* GraphStoreConnection::object(const QString& entity, const QString& cloudId) {
    if (!context_->model().entity(entity))
        return nullptr;
    return context_->objectWithCloudID(entity, cloudId);
}

bool GraphStoreConnection::exists(const QString& entity, const QString& cloudId) {
    return object(entity, cloudId) != nullptr;
}

QJsonObject GraphStoreConnection::valuesOf(ManagedObject* object) const {
    QJsonObject values;
    const EntityDescription& entity = object->entity();
    // The cloudID attribute is left out because the identifier travels beside the values;
    // applyValues skips it for the same reason.
    for (const AttributeDescription& attribute : entity.attributes)
        if (attribute.name != QLatin1String("cloudID"))
            values.insert(attribute.name,
                          GraphSyncValues::toJson(attribute.type, object->valueForKey(attribute.name)));
    for (const RelationshipDescription& relationship : entity.relationships) {
        // To-many sides are not written, and applyValues refuses them as keys.
        if (relationship.toMany)
            continue;
        ManagedObject* target = object->toOneForKey(relationship.name);
        values.insert(relationship.name, target ? QJsonValue(target->cloudID()) : QJsonValue());
    }
    return values;
}

bool GraphStoreConnection::forEachObject(
    const std::function<void(const QString&, const QString&, const QJsonObject&)>& visit) {
    for (const EntityDescription& entity : context_->model().entities()) {
        const QList<ManagedObject*> all = context_->executeFetchRequest(FetchRequest::forEntity(entity.name));
        for (ManagedObject* object : all)
            visit(entity.name, object->cloudID(), valuesOf(object));
    }
    return true;
}

// Applies a partial or full set of values: keys that are absent leave the record's current values
// alone. On an error *inserted is not written, so read it only after success.
std::optional<Error> GraphStoreConnection::applyValues(const QString& entityName, const QString& cloudId,
                                                       const QJsonObject& values, bool* inserted) {
    const EntityDescription* entity = context_->model().entity(entityName);
    if (!entity)
        return syncError(SyncErrorCode::DamagedFile, QStringLiteral("Unknown entity %1.").arg(entityName));
    // Every value is read before anything changes, so a change that does not fit applies not at all.
    QVariantMap attributes;
    // Maps a relationship's name to its target's cloud ID. JSON null becomes an empty string here,
    // which later clears the link.
    QMap<QString, QString> targets;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (const AttributeDescription* attribute = entity->attribute(it.key())) {
            if (attribute->name == QLatin1String("cloudID"))
                continue;
            const std::optional<QVariant> value = GraphSyncValues::fromJson(attribute->type, it.value());
            if (!value)
                return syncError(
                    SyncErrorCode::DamagedFile,
                    QStringLiteral("The value of %1.%2 has the wrong form.").arg(entityName, it.key()));
            attributes.insert(it.key(), *value);
        } else if (const RelationshipDescription* relationship = entity->relationship(it.key());
                   relationship && !relationship->toMany && (it.value().isString() || it.value().isNull())) {
            targets.insert(it.key(), it.value().toString());
        } else {
            return syncError(SyncErrorCode::DamagedFile,
                             QStringLiteral("%1 has no value %2.").arg(entityName, it.key()));
        }
    }

    CaptureOff off(*context_);
    ManagedObject* record = object(entityName, cloudId);
    *inserted = record == nullptr;
    // A new record gets its identifier at insertion, in cloudID if the entity has that attribute,
    // otherwise in code, so that later lookups by the same identifier can find it.
    if (!record) {
        QVariantMap identity;
        if (entity->hasCloudIDAttribute())
            identity.insert(QStringLiteral("cloudID"), cloudId);
        else if (entity->attribute(QStringLiteral("code")))
            identity.insert(QStringLiteral("code"), cloudId);
        record = context_->insertNewObject(entityName, identity);
    }
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        record->setValueForKey(it.key(), it.value());
    // Only records already present can be linked. A target that arrives in the same merge must be
    // applied before the record pointing at it, or the link ends up empty.
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        const RelationshipDescription* relationship = entity->relationship(it.key());
        // A target that is gone (deleted on some computer) reads as no target, as "nullify" leaves it.
        ManagedObject* target =
            it.value().isEmpty() ? nullptr : object(relationship->destinationEntity, it.value());
        record->setToOneForKey(it.key(), target);
    }
    return std::nullopt;
}

std::optional<Error> GraphStoreConnection::applyDelete(const QString& entity, const QString& cloudId,
                                                       QList<SyncObjectKey>* alsoDeleted) {
    ManagedObject* record = object(entity, cloudId);
    // A record that is already gone counts as deleted, so applying the same delete twice succeeds.
    if (!record)
        return std::nullopt;
    // The context's deleted set also holds earlier deletes of the same merge, so it is noted
    // beforehand and the difference taken. If A was deleted before and deleting B takes C with it,
    // the set goes from A to A, B, C, and alsoDeleted receives only C.
    QSet<ManagedObject*> before;
    for (ManagedObject* deleted : context_->deletedObjects())
        before.insert(deleted);
    CaptureOff off(*context_);
    context_->deleteObject(record);
    for (ManagedObject* deleted : context_->deletedObjects())
        if (deleted != record && !before.contains(deleted))
            alsoDeleted->append({deleted->entity().name, deleted->cloudID()});
    return std::nullopt;
}

std::optional<Error> GraphStoreConnection::validate(const SyncChangedObjects&) {
    // Every record the merge touched is pending in this context, the ones the delete rules changed too.
    const QList<ObjectContext::ValidationFailure> failures = context_->validatePendingChanges();
    if (failures.isEmpty())
        return std::nullopt;
    QList<Error> errors;
    for (const ObjectContext::ValidationFailure& failure : failures) {
        // Nested errors are flattened so that each one can carry its own record: a failure with
        // two detailed errors and another with a single one give three entries.
        const QList<Error> parts =
            failure.error.isMultiple() ? failure.error.detailedErrors : QList<Error>{failure.error};
        // Each part is a copy, so adding to its userInfo leaves the context's failure unchanged.
        for (Error part : parts) {
            // The repair finds the record by the names every computer shares.
            part.userInfo.insert(QStringLiteral("entity"), failure.object->entity().name);
            part.userInfo.insert(QStringLiteral("cloudId"), failure.object->cloudID());
            errors.append(part);
        }
    }
    // A lone error is returned as it is, keeping its own domain and code; only two or more are
    // wrapped.
    if (errors.size() == 1)
        return errors.first();
    Error multiple =
        Error::make(DLDataErrorDomain, 1560, QStringLiteral("Multiple validation errors occurred."));
    multiple.detailedErrors = errors;
    return multiple;
}

bool GraphStoreConnection::beginTransaction() {
    return context_->beginTransaction(&lastError_);
}

// Committing goes through the context's save, because the applied changes are pending objects
// until then. The reason for a failure is left in lastError_.
bool GraphStoreConnection::commitTransaction() {
    return context_->save(&lastError_);
}

void GraphStoreConnection::rollbackTransaction() {
    context_->rollback();
}

// Dropping the cache is a full rollback, so pending changes are lost with it; call this only when
// none need keeping.
void GraphStoreConnection::discardCachedState() {
    context_->rollback();
}

// Gives equal text for equal contents, whatever order the records are fetched in. Each record
// takes one line, such as A x1 {"n":1} for entity A with identifier x1. The newline in the key
// becomes a space and compact JSON escapes those inside strings, so sorting moves whole records.
QString GraphStoreConnection::canonicalDump() {
    QStringList lines;
    forEachObject([&](const QString& entity, const QString& cloudId, const QJsonObject& values) {
        lines.append(keyText(entity, cloudId).replace(u'\n', u' ') + u' ' +
                     QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
    });
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n');
}
