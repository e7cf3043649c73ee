/*
 * Answers reads from the store through one sequence: resolve the entity, open a QueryScope, write
 * pending changes, compile the query, then bind, step and reset a cached statement. The scope has
 * to open before the flush and outlive the last row, since its end may roll the written changes
 * back. Fetches of records go through materialize, so a row already held yields the object already
 * known. Value fetches, counts and sums read columns directly, and only grouping by a relationship
 * loads records for them. Lookups by id or identity first try what needs no new query or no new
 * compilation.
 */
#include "platform/data/ObjectContext.h"

#include "platform/data/ObjectContextImpl.h"
#include "platform/data/QueryCompiler.h"
#include "platform/data/SqlNames.h"
#include "platform/foundation/Assert.h"

// Fetches, counts and aggregates over the store, each seeing the context's unsaved changes.

namespace {
// The query of a fetch request: its predicate and order compiled first, so that the joins they need
// are known when the FROM clause is written.
QString selectText(QueryCompiler& compiler, const QString& columns, const FetchRequest& request) {
    // Without a predicate the condition is the constant 1, true for every row, so the text keeps
    // one shape.
    const QString where = request.predicate ? compiler.condition(*request.predicate) : QStringLiteral("1");
    DL_ASSERT(!request.inAnyOrder || request.sortDescriptors.isEmpty(),
              "a fetch both sorted and in any order");
    const QString order = request.inAnyOrder
                              ? QString()
                              : QStringLiteral(" ORDER BY ") + compiler.orderBy(request.sortDescriptors);
    // The four texts go into one arg call, which fills all places in a single pass; chained calls
    // could take a percent sign and digit inside the condition for a place of their own.
    QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4").arg(columns, compiler.from(), where, order);
    // OFFSET cannot stand without LIMIT, and a limit of -1 means none: an offset of 20 alone gives
    // LIMIT -1 OFFSET 20.
    if (request.fetchLimit > 0 || request.fetchOffset > 0)
        text += QStringLiteral(" LIMIT %1 OFFSET %2")
                    .arg(request.fetchLimit > 0 ? request.fetchLimit : -1)
                    .arg(request.fetchOffset);
    return text;
}
} // namespace

QList<ManagedObject*> ObjectContext::executeFetchRequest(const FetchRequest& request) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    // Opened before the flush, which may start a write transaction. The destructor gives that up
    // at the end of the function, unless an outer query is still running.
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    SqlStatement* statement =
        impl_->db->cached(selectText(compiler, impl_->sql[size_t(entity->index)].columns, request));
    DL_ASSERT(statement != nullptr, kStoreFailure);
    compiler.bindAll(*statement);
    QList<ManagedObject*> result;
    RepeatedTexts texts;
    // Rows for which materialize gives no object are left out of the result.
    while (statement->step())
        if (ManagedObject* object = impl_->materialize(*entity, *statement, &texts))
            result.append(object);
    // step returns false at the end of the rows and on failure alike, so the two are told apart
    // here.
    DL_ASSERT(!statement->failed(), kStoreFailure);
    // Reset comes before the awake hooks: they may run queries of their own, and the same text
    // would bring back this same cached statement.
    statement->reset();
    impl_->wakeFetched();
    return result;
}

QList<ObjectContext::ValueRow> ObjectContext::fetchValues(const FetchRequest& request,
                                                          const QStringList& attributeKeys) {
    QList<ValueRow> result;
    // Each row's list is moved out rather than copied, which the visiting overload allows for by
    // resizing its list before every row.
    fetchValues(request, attributeKeys, [&result](qint64 rowID, QVariantList& values) {
        result.append({rowID, std::move(values)});
    });
    return result;
}

void ObjectContext::fetchValues(const FetchRequest& request, const QStringList& attributeKeys,
                                const std::function<void(qint64 rowID, QVariantList& values)>& visit) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    QList<std::optional<AttributeType>> types; // none: a to-one relationship's target row
    // The types are looked up once, before the query, so that decoding a row needs no search by
    // name.
    for (const QString& key : attributeKeys) {
        const AttributeDescription* attribute = entity->attribute(key);
        types.append(attribute ? std::optional(attribute->type) : std::nullopt);
    }
    QVariantList values;
    fetchStoredValues(request, attributeKeys, [&](qint64 rowID, const SqlStatement& stored) {
        values.resize(types.size()); // the visitor may have moved the last row's list out
        for (qsizetype i = 0; i < types.size(); ++i) {
            // Column 0 holds the primary key, so the first key asked for is in column 1, the
            // second in column 2.
            const int column = int(i) + 1;
            // A relationship's column gives the target's row number. Null is tested first because
            // reading it as an integer would give 0 instead of no value.
            if (types[i])
                values[i] = ValueCodec::fromColumn(*types[i], stored, column);
            else
                values[i] = stored.isNull(column) ? QVariant() : QVariant(qint64(stored.intValue(column)));
        }
        visit(rowID, values);
    });
}

// Hands the live statement to the visitor, one row at a time. The visitor must take what it needs
// before returning, must not step or reset the statement, and must not run a fetch that would
// compile to the same text.
void ObjectContext::fetchStoredValues(
    const FetchRequest& request, const QStringList& attributeKeys,
    const std::function<void(qint64 rowID, const SqlStatement& stored)>& visit) {
    const EntityDescription* entity = impl_->model.entity(request.entityName);
    DL_ASSERT(entity != nullptr, "fetch of an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    // The primary key comes first, where the visit below and fetchValues expect it. The alias
    // keeps column names unambiguous when the predicate or order brings in joins.
    QStringList columns{compiler.rootAlias() + u'.' + SqlNames::primaryKey()};
    for (const QString& key : attributeKeys) {
        // A to-one relationship has a column under its own key and can be read like an attribute;
        // a to-many one has none, being the set of records that point back.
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
    // DISTINCT treats nulls as equal, so records without a value add one entry at most. No order
    // is asked for, so callers must not count on one.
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
    // The limits are applied to the number, since count(*) gives a single row and LIMIT would act
    // on that. With 25 matches, an offset of 20 and a limit of 10, 25 becomes 5 and stays 5; an
    // offset of 30 gives 0, not -5.
    if (request.fetchOffset > 0)
        count = std::max<qint64>(0, count - request.fetchOffset);
    if (request.fetchLimit > 0)
        count = std::min<qint64>(count, request.fetchLimit);
    return count;
}

Decimal ObjectContext::sum(const QString& entityName, const QString& keyPath,
                           const std::optional<Predicate>& predicate) {
    // With no grouping the query yields one row, the total, even when no record matches.
    const QList<GroupedSum> groups = sumGroupedBy(entityName, keyPath, {}, predicate);
    return groups.isEmpty() ? Decimal() : groups.first().sum;
}

// Groups and sums in the store, then turns the rows into results in a second pass. The total
// arrives as text and is parsed into a Decimal, so it does not pass through a floating-point
// number on the way out.
QList<GroupedSum> ObjectContext::sumGroupedBy(const QString& entityName, const QString& keyPath,
                                              const QStringList& groupBy,
                                              const std::optional<Predicate>& predicate) {
    const EntityDescription* entity = impl_->model.entity(entityName);
    DL_ASSERT(entity != nullptr, "sum over an unknown entity");
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
    const QueryCompiler::Column summed = compiler.column(keyPath);
    DL_ASSERT(summed.attribute != nullptr && (summed.attribute->type == AttributeType::Decimal ||
                                              summed.attribute->type == AttributeType::Integer),
              "an exact sum of an attribute that is not a number");
    QList<QueryCompiler::Column> groups;
    QStringList groupSql;
    // Resolving a path may add joins, so the summed column, the groups and the condition are all
    // compiled before from() is asked for its text.
    for (const QString& path : groupBy) {
        groups.append(compiler.column(path));
        groupSql.append(groups.last().sql);
    }
    const QString where = predicate ? compiler.condition(*predicate) : QStringLiteral("1");
    // The grouping columns lead the select list in the order of `groupBy`, so group i is read back
    // from column i. Without groups the list starts with the sum.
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
            // `keys` and `rows` grow together, one entry per group. An attribute puts its value in
            // `keys` and 0 in `rows`; a relationship puts an empty key and the target's row, with
            // 0 for no target.
            if (groups[i].attribute != nullptr) {
                row.keys.append(ValueCodec::fromColumn(groups[i].attribute->type, *statement, int(i)));
                row.rows.append(0);
            } else {
                row.keys.append(QVariant());
                row.rows.append(statement->isNull(int(i)) ? 0 : statement->intValue(int(i)));
            }
        }
        // The sum follows the groups and the count follows the sum: with two groups they are
        // columns 2 and 3.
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
        // Row numbers now give way to the records they name. A group without a target keeps its
        // empty key.
        for (qsizetype i = 0; i < groups.size(); ++i)
            if (groups[i].relationship != nullptr && row.rows[i] > 0)
                group.keys[i] = QVariant::fromValue(
                    impl_->objectForRow(groups[i].relationship->destinationIndex, row.rows[i]));
        // Text that does not parse as a number gives a default Decimal.
        group.sum = Decimal::fromString(row.sum).value_or(Decimal());
        group.count = row.count;
        // The ungrouped row is kept even with a count of 0, so a sum over no records still has its
        // single result.
        if (groupSql.isEmpty() || group.count > 0)
            result.append(group);
    }
    return result;
}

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
    // max gives one row even when nothing matches, and its null then becomes an empty result,
    // which callers can tell from a maximum of 0.
    if (!statement->isNull(0))
        result = qint16(statement->intValue(0)); // the store's answer is typed as a 16-bit integer
    statement->reset();
    return result;
}

ManagedObject* ObjectContext::existingObject(const ObjectID& id) {
    if (id.isNull() || id.storeIdentifier() != impl_->storeId)
        return nullptr;
    const EntityDescription* entity = impl_->model.entity(id.entityName());
    if (entity == nullptr)
        return nullptr;
    // A held record is returned as it stands, unsaved values included, and without a query. This
    // also keeps one object per row.
    if (ManagedObject* known = impl_->identity[size_t(entity->index)].value(id.rowID()))
        return known;
    // A record deleted here but not yet saved counts as gone, and must not be loaded as a second
    // object.
    if (impl_->graveyard[size_t(entity->index)].contains(id.rowID()))
        return nullptr;
    Impl::QueryScope query(*impl_);
    impl_->flushOrAssert();
    return impl_->loadRow(*entity, id.rowID());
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
        // The word compared with only makes the compiler write a parameter. It is never bound
        // here; the real identity takes its place at parameter 1.
        if (text.identityAttribute != nullptr)
            request.predicate = Predicate::equal(text.identityAttribute->name, QStringLiteral("identity"));
        QueryCompiler compiler(impl_->model, *entity, impl_->storeId);
        text.selectByIdentity = selectText(compiler, text.columns, request);
        // Entities without an identity attribute have nothing to bind, and their query simply
        // selects a record.
        text.identityBound = compiler.bindings().size() == 1;
        DL_ASSERT(compiler.bindings().size() == (text.identityAttribute != nullptr ? 1 : 0),
                  "an identity query binds the identity only");
    }
    std::optional<ValueCodec::Stored> identity;
    if (text.identityBound) {
        identity = ValueCodec::toStored(text.identityAttribute->type, cloudID);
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
    // The loop goes on after a match, so the statement runs to its end and failed() speaks for the
    // whole query.
    while (statement->step())
        if (ManagedObject* object = impl_->materialize(*entity, *statement); object && !found)
            found = object;
    DL_ASSERT(!statement->failed(), kStoreFailure);
    statement->reset();
    impl_->wakeFetched();
    // The record is compared once more, because a query that binds no identity returns one
    // whatever was asked for.
    return found != nullptr && found->cloudID() == cloudID ? found : nullptr;
}
