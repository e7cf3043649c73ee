#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

#include <atomic>
#include <utility>

// Building a context, its main-context pointer and the hand-over of its records.

namespace {
std::atomic<ObjectContext*> mainContextPointer{nullptr};
} // namespace

ObjectContext::Impl::Impl(std::unique_ptr<SqlConnection> connection, const DataModel& dataModel,
                          QString storeIdentifier)
    : db(std::move(connection)), model(dataModel), storeId(std::move(storeIdentifier)) {
    // A page cache of up to 64 MB (taken as it is needed) holds the pages a large save (its rows and the
    // indexes of their tables, changed at scattered places) or fetch touches,
    // so a big import neither spills changed pages into the log before its commit nor reads pages twice.
    db->execute("PRAGMA cache_size = -65536");
    const qsizetype count = model.entities().size();
    identity.resize(size_t(count));
    graveyard.resize(size_t(count));
    nextRow.assign(size_t(count), 0);
    reservedUpTo.assign(size_t(count), 0);
    reserveBlock.assign(size_t(count), 8);
    for (const EntityDescription& entity : model.entities()) {
        QStringList names;
        for (const AttributeDescription& attribute : entity.attributes)
            names.append(SqlNames::quoted(attribute.name));
        for (const RelationshipDescription& relationship : entity.relationships)
            if (!relationship.toMany)
                names.append(SqlNames::quoted(relationship.name));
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
        QStringList placeholders(names.size() + 1, QStringLiteral("?"));
        text.insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                          .arg(table, SqlNames::primaryKey(), names.join(QStringLiteral(", ")),
                               placeholders.join(QStringLiteral(", ")));
        if (names.isEmpty())
            text.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, SqlNames::primaryKey());
        text.remove = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, SqlNames::primaryKey());
        text.selectByRow = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.%3 = ?")
                               .arg(text.columns, table, SqlNames::primaryKey());
        sql.push_back(text);
    }
}

ObjectContext::ObjectContext(std::shared_ptr<PersistentStore> store, std::unique_ptr<Impl> impl)
    : store_(std::move(store)), impl_(std::move(impl)) {
    impl_->owner = this;
}

ObjectContext::~ObjectContext() {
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
    for (const auto& object : impl_->owned)
        object->context_ = nullptr;
    return std::exchange(impl_->owned, {});
}
