/*
 * Compiles a predicate tree and sort descriptors into the pieces of one SQL statement. condition()
 * walks the tree and returns text, while the key paths that column() resolves collect joins and
 * the values collect in bindings_. So from() has to be called after condition() and orderBy(), or
 * it would miss joins they add or mark as required. Placeholders are plain "?" matched by
 * position, so the text must reach the statement in the order its values were bound. Nothing here
 * clears the joins or bindings, so another statement needs another compiler.
 */
#include "platform/data/QueryCompiler.h"

#include "platform/data/ManagedObject.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/SqlNames.h"
#include "platform/data/TextFolding.h"
#include "platform/foundation/Assert.h"

#include <algorithm>

namespace {
const char* kUnexpected = "Unexpected type for predicate";

// "IS" and "IS NOT" give a definite answer for NULL, where "=" and "<>" would give NULL: a record
// without a value passes "IS NOT 'Food'". The order operators do give NULL for a missing value,
// and NOT of NULL is NULL again, so such a record passes neither "amount < 0" nor its negation.
const char* operatorSql(Predicate::Operator op) {
    switch (op) {
    case Predicate::Operator::Equal:
        return " IS ";
    case Predicate::Operator::NotEqual:
        return " IS NOT ";
    case Predicate::Operator::Less:
        return " < ";
    case Predicate::Operator::LessOrEqual:
        return " <= ";
    case Predicate::Operator::Greater:
        return " > ";
    case Predicate::Operator::GreaterOrEqual:
        return " >= ";
    }
    return " IS ";
}
} // namespace

QueryCompiler::QueryCompiler(const DataModel& model, const EntityDescription& root, QString storeIdentifier)
    : QueryCompiler(model, root, std::move(storeIdentifier), std::make_shared<int>(0)) {}

// A nested compiler gets its parent's counter, so no alias is given out twice within one
// statement: with t0 and a join t1 outside, the subquery starts at t2. Without that, the
// subquery's names would hide the outer ones it has to refer to.
QueryCompiler::QueryCompiler(const DataModel& model, const EntityDescription& root, QString storeIdentifier,
                             std::shared_ptr<int> aliasCounter)
    : model_(model), root_(root), store_(std::move(storeIdentifier)), aliasCounter_(std::move(aliasCounter)) {
    alias_ = QStringLiteral("t%1").arg((*aliasCounter_)++);
}

QueryCompiler::Column QueryCompiler::column(const QString& keyPath) {
    return column(keyPath, false);
}

// Walks the path one name at a time, moving entity and alias along. For "account.currencyCode"
// from t0, "account" adds a join t1 on t1's primary key = t0."account", and the result is
// t1."currencyCode".
QueryCompiler::Column QueryCompiler::column(const QString& keyPath, bool requiresRow) {
    const QStringList parts = keyPath.split(u'.');
    const EntityDescription* entity = &root_;
    QString alias = alias_;
    QString prefix;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& name = parts[i];
        const bool last = i == parts.size() - 1;
        if (const AttributeDescription* attribute = entity->attribute(name)) {
            DL_ASSERT(last, "a key path goes on after an attribute");
            return Column{alias + u'.' + SqlNames::quoted(name), attribute, nullptr};
        }
        const RelationshipDescription* relationship = entity->relationship(name);
        DL_ASSERT(relationship != nullptr, "a key path names no attribute or relationship of the entity");
        DL_ASSERT(!relationship->toMany, "a key path goes through a to-many relationship");
        // A path that ends at a relationship needs no join for it: the column on this side already
        // holds the row number of the linked record.
        if (last)
            return Column{alias + u'.' + SqlNames::quoted(name), nullptr, relationship};
        // The whole path so far is the key, so "account.name" and "account.currencyCode" share the
        // join kept under "account.", while a relationship of the same name reached by another
        // path gets its own.
        prefix += name + u'.';
        const EntityDescription& destination = model_.entityAt(relationship->destinationIndex);
        auto found = joinIndexes_.constFind(prefix);
        if (found == joinIndexes_.constEnd()) {
            Join join;
            join.table = SqlNames::quoted(destination.name);
            join.alias = QStringLiteral("t%1").arg((*aliasCounter_)++);
            join.on = QStringLiteral("%1.%2 = %3.%4")
                          .arg(join.alias, SqlNames::primaryKey(), alias, SqlNames::quoted(name));
            // The size before the append is the index the new join is about to get, so these two
            // lines must keep their order.
            found = joinIndexes_.insert(prefix, joins_.size());
            joins_.append(join);
        }
        // A join only ever goes from optional to required: one term that needs the row settles it
        // for the whole statement. As this runs for each step of the path, the joins leading to a
        // required one become required too.
        Join& join = joins_[found.value()];
        join.required = join.required || requiresRow;
        alias = join.alias;
        entity = &destination;
    }
    DL_ASSERT(false, "empty key path");
    return {};
}

QString QueryCompiler::addBinding(ValueCodec::Stored value) {
    bindings_.append(std::move(value));
    return QStringLiteral("?");
}

// The value must hold an ObjectID. The -1 given for a foreign record is compared like a row
// number: "equal" then holds for no record and "not equal" for every one.
qint64 QueryCompiler::rowOf(const QVariant& value, const EntityDescription& entity) const {
    DL_ASSERT(value.metaType() == QMetaType::fromType<ObjectID>(), kUnexpected);
    const ObjectID id = value.value<ObjectID>();
    // A record of another store or entity can equal no row here.
    if (id.storeIdentifier() != store_ || id.entityName() != entity.name)
        return -1;
    return id.rowID();
}

// A relationship column stores a row number, so its value is converted by rowOf() against the
// destination entity. An attribute's value must convert to the type of the attribute, and archived
// attributes can't be compared at all.
ValueCodec::Stored QueryCompiler::storedValue(const Column& column, const QVariant& value) const {
    if (column.relationship != nullptr) {
        ValueCodec::Stored stored;
        stored.kind = ValueCodec::Stored::Kind::Integer;
        stored.integer = rowOf(value, model_.entityAt(column.relationship->destinationIndex));
        return stored;
    }
    const std::optional<ValueCodec::Stored> stored = ValueCodec::toStored(column.attribute->type, value);
    DL_ASSERT(stored.has_value() && column.attribute->type != AttributeType::Archived, kUnexpected);
    return *stored;
}

QString QueryCompiler::bindValue(const Column& column, const QVariant& value) {
    return addBinding(storedValue(column, value));
}

// A statement takes a bounded number of values, and one text per count of values would fill the
// statement cache: a long list travels as one JSON array, which SQLite reads as a table.
QString QueryCompiler::membershipSql(const QString& subject, const QList<ValueCodec::Stored>& values) {
    constexpr qsizetype kValuesInline = 32;
    // A constant replaces a list without values; the subject is then not read.
    if (values.isEmpty())
        return QStringLiteral("0");
    // Up to 32 values get a placeholder each, as in "IN (?,?,?)" for three. From 33 on, the text
    // has a single placeholder whatever the count.
    if (values.size() <= kValuesInline) {
        QStringList parts;
        for (const ValueCodec::Stored& value : values)
            parts.append(addBinding(value));
        return subject + QStringLiteral(" IN (") + parts.join(u',') + u')';
    }
    // Written straight as JSON text: tens of thousands of values (a bank file's identifiers) would make a
    // JSON document's value each first.
    ValueCodec::Stored list;
    list.kind = ValueCodec::Stored::Kind::Text;
    QString& json = list.text;
    json.reserve(values.size() * 16);
    json += u'[';
    for (const ValueCodec::Stored& value : values) {
        if (value.kind == ValueCodec::Stored::Kind::Null)
            continue; // a value stored as nothing equals no column
        // The opening bracket is the first character, so a longer text means a value has been
        // written. The loop position could not tell, because skipped nulls would leave a stray
        // comma.
        if (json.size() > 1)
            json += u',';
        if (value.kind == ValueCodec::Stored::Kind::Integer) {
            json += QString::number(value.integer);
            continue;
        }
        json += u'"';
        // JSON does not allow a quote, a backslash or a control character to stand bare inside a
        // string.
        const auto escaped = [](QChar c) { return c == u'"' || c == u'\\' || c.unicode() < 0x20; };
        if (std::none_of(value.text.cbegin(), value.text.cend(), escaped)) {
            json += value.text; // nearly every value: as it is
        } else {
            for (const QChar c : value.text) {
                if (c.unicode() < 0x20) {
                    json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
                    continue;
                }
                if (escaped(c))
                    json += u'\\';
                json += c;
            }
        }
        json += u'"';
    }
    json += u']';
    // json_each() gives JSON numbers back as integers and strings as text, so the values compare
    // with the column as bound ones would.
    return subject + QStringLiteral(" IN (SELECT value FROM json_each(") + addBinding(list) +
           QStringLiteral("))");
}

namespace {
// A missing value or link is common (no category, no split set), but SQLite takes an index on an
// "IS NULL" term for a handful of rows and reads most of the table through it. The unary plus keeps the
// term off indexes, so that a selective term of the same query (a range of days) chooses instead.
QString isNullSql(const QString& column) {
    return u'+' + column + QStringLiteral(" IS NULL");
}
} // namespace

QString QueryCompiler::compareSql(const Predicate::Node& node, bool whole) {
    const QVariant& value = node.values.value(0);
    const Predicate::Operator op = node.op;
    if (!value.isValid()) {
        // The joins stay optional here: a record with no linked row reads NULL at the end of the
        // path, and so counts as equal to nil. A required join would drop it.
        const Column target = column(node.keyPath, false);
        if (op == Predicate::Operator::Equal)
            return isNullSql(target.sql);
        if (op == Predicate::Operator::NotEqual)
            return target.sql + QStringLiteral(" IS NOT NULL");
        return QStringLiteral("0"); // an order comparison with nil holds for no record
    }
    const Column target = column(node.keyPath, false);
    // The value must be bound before the test below, which looks at the last binding to see
    // whether it was stored as nothing.
    const QString parameter = bindValue(target, value);
    // A record with no value passes "not equal", and "IS" a value that is stored as nothing.
    const bool needsValue =
        op != Predicate::Operator::NotEqual && bindings_.last().kind != ValueCodec::Stored::Kind::Null;
    // Called again only for its side effect: the joins exist by now and are just marked as
    // required. With "account.currencyCode" = 'EUR' a record without an account can't match, so
    // JOIN loses nothing; with != 'EUR' it does match, and the LEFT JOIN has to stay.
    if (whole && needsValue)
        column(node.keyPath, true);
    return target.sql + QString::fromLatin1(operatorSql(op)) + parameter;
}

QString QueryCompiler::condition(const Predicate& predicate) {
    return condition(predicate, true);
}

// Children are compiled from left to right and their text is joined in that same order, which
// keeps bindings_ in step with the placeholders. `whole` decides whether a term may mark its joins
// as required.
QString QueryCompiler::condition(const Predicate& predicate, bool whole) {
    const Predicate::Node& node = predicate.node();
    switch (node.kind) {
    case Predicate::Kind::True:
        return QStringLiteral("1");
    case Predicate::Kind::False:
        return QStringLiteral("0");
    case Predicate::Kind::Compare:
        return compareSql(node, whole);
    case Predicate::Kind::IsNull:
        return isNullSql(column(node.keyPath, false).sql);
    case Predicate::Kind::In: {
        // SQL's IN never matches NULL, so a nil in the list becomes a term of its own: nil and one
        // record give (t0."category" IN (?) OR +t0."category" IS NULL). A nil also matches records
        // whose linked row is missing, so the joins must then stay optional.
        const bool withNull = std::any_of(node.values.cbegin(), node.values.cend(),
                                          [](const QVariant& value) { return !value.isValid(); });
        // Resolved before the test for an empty list, so that a wrong key path is caught for an
        // empty list as well.
        const Column target = column(node.keyPath, whole && !withNull);
        if (node.values.isEmpty())
            return QStringLiteral("0");
        QList<ValueCodec::Stored> values;
        for (const QVariant& value : node.values)
            if (value.isValid())
                values.append(storedValue(target, value));
        QString sql = membershipSql(target.sql, values);
        if (withNull)
            sql = u'(' + sql + QStringLiteral(" OR ") + isNullSql(target.sql) + u')';
        return sql;
    }
    case Predicate::Kind::Between: {
        const Column target = column(node.keyPath, whole);
        DL_ASSERT(node.values.size() == 2 && node.values[0].isValid() && node.values[1].isValid(),
                  kUnexpected);
        // Bound in two statements because C++ leaves the order in which arguments are evaluated
        // open, and the lower bound has to be bound first.
        const QString low = bindValue(target, node.values[0]);
        const QString high = bindValue(target, node.values[1]);
        return QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(target.sql, low, high);
    }
    case Predicate::Kind::FoldedEqual:
    case Predicate::Kind::Contains:
    case Predicate::Kind::BeginsWith: {
        const Column target = column(node.keyPath, whole);
        DL_ASSERT(target.attribute != nullptr && target.attribute->type == AttributeType::Text, kUnexpected);
        DL_ASSERT(node.values.value(0).typeId() == QMetaType::QString, kUnexpected);
        const bool folded = node.kind == Predicate::Kind::FoldedEqual || node.ignoringCase;
        const QString text = node.values[0].toString();
        ValueCodec::Stored needle;
        needle.kind = ValueCodec::Stored::Kind::Text;
        // The searched text is folded once, here, and the column for each row by dl_fold. That is
        // no built-in function of SQLite: the connection has to provide it, and it must fold as
        // TextFolding does, or equal texts would not meet.
        needle.text = folded ? TextFolding::fold(text) : text;
        const QString subject = folded ? QStringLiteral("dl_fold(%1)").arg(target.sql) : target.sql;
        if (node.kind == Predicate::Kind::FoldedEqual)
            return subject + QStringLiteral(" = ") + addBinding(needle);
        // instr() finds an empty text at position 1, so without this test every record with a text
        // would pass. Testing after the folding also covers a text of which folding leaves
        // nothing.
        if (needle.text.isEmpty())
            return QStringLiteral("0"); // no text contains or begins with the empty text
        // instr() compares characters literally: "%", "_", "*" and "?" mean themselves.
        const QString position = QStringLiteral("instr(%1, %2)").arg(subject, addBinding(needle));
        // instr() gives the first position counted from 1, or 0 if there is none. In
        // "Supermarket", "Super" is at 1 and passes both tests; "market" is at 6 and is only
        // contained.
        return node.kind == Predicate::Kind::Contains ? position + QStringLiteral(" > 0")
                                                      : position + QStringLiteral(" = 1");
    }
    case Predicate::Kind::Self: {
        if (node.values.isEmpty())
            return QStringLiteral("0");
        QList<ValueCodec::Stored> rows;
        for (const QVariant& value : node.values) {
            if (!value.isValid())
                continue;
            ValueCodec::Stored row;
            row.kind = ValueCodec::Stored::Kind::Integer;
            row.integer = rowOf(value, root_);
            rows.append(row);
        }
        return membershipSql(alias_ + u'.' + SqlNames::primaryKey(), rows);
    }
    // Becomes a subquery tied to the outer row: the destination's inverse column must equal the
    // primary key of the outer record. This relies on the inverse being a to-one relationship,
    // which has such a column.
    case Predicate::Kind::Any: {
        const RelationshipDescription* relationship = root_.relationship(node.keyPath);
        DL_ASSERT(relationship != nullptr && relationship->toMany, kUnexpected);
        const EntityDescription& destination = model_.entityAt(relationship->destinationIndex);
        const RelationshipDescription& inverse = destination.relationships[relationship->inverseIndex];
        QueryCompiler inner(model_, destination, store_, aliasCounter_);
        // Compiled before inner.from() is called below, since that clause lists the joins this
        // condition needs. The inner condition is a whole clause of its own, so its terms may
        // require joins inside the subquery without touching the outer ones.
        const QString innerCondition = inner.condition(node.children.value(0));
        // The subquery's placeholders stand at this point of the outer text, so its values must
        // join the outer list now, before any later term binds its own.
        for (const ValueCodec::Stored& value : inner.bindings_)
            bindings_.append(value);
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2.%3 = %4.%5 AND (%6))")
            .arg(inner.from(), inner.alias_, SqlNames::quoted(inverse.name), alias_, SqlNames::primaryKey(),
                 innerCondition);
    }
    // Take "account.currencyCode" = 'EUR' OR "amount" < 0: a record of -5 without an account must
    // be found, yet a required join would remove it before the second term is looked at. Under AND
    // the failed first term rules it out anyway.
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
        // Joining no parts would give an empty text, which is no valid condition. All of nothing
        // holds, and one of nothing does not.
        if (node.children.isEmpty())
            return node.kind == Predicate::Kind::And ? QStringLiteral("1") : QStringLiteral("0");
        // A term under OR may fail while the whole holds.
        const bool childWhole = whole && node.kind == Predicate::Kind::And;
        QStringList parts;
        for (const Predicate& child : node.children)
            parts.append(u'(' + condition(child, childWhole) + u')');
        return parts.join(node.kind == Predicate::Kind::And ? QStringLiteral(" AND ")
                                                            : QStringLiteral(" OR "));
    }
    // The inner term failing is what makes this hold, so a record with a missing linked row may
    // belong to the result and no join below may become required.
    case Predicate::Kind::Not:
        return QStringLiteral("NOT (") + condition(node.children.value(0), false) + u')';
    }
    DL_ASSERT(false, kUnexpected);
    return {};
}

QString QueryCompiler::orderBy(const QList<SortDescriptor>& descriptors) {
    QStringList parts;
    for (const SortDescriptor& descriptor : descriptors) {
        // Joins added for sorting are optional, so a record without the linked row is still
        // returned, with NULL as its sort value.
        const Column target = column(descriptor.keyPath);
        QString part = target.sql;
        // DLLOCALIZED is not one of SQLite's own collations, so the connection has to register it
        // before the statement is prepared.
        if (descriptor.caseInsensitive && target.attribute != nullptr &&
            target.attribute->type == AttributeType::Text)
            part += QStringLiteral(" COLLATE DLLOCALIZED");
        part += descriptor.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        parts.append(part);
    }
    // Equal keys come back in a fixed order.
    parts.append(alias_ + u'.' + SqlNames::primaryKey());
    return parts.join(QStringLiteral(", "));
}

// Joins come out in the order they were added. A path adds its steps from the root outwards, so
// each ON clause refers only to aliases already introduced.
QString QueryCompiler::from() const {
    QString sql = SqlNames::quoted(root_.name) + u' ' + alias_;
    for (const Join& join : joins_)
        sql += (join.required ? QStringLiteral(" JOIN ") : QStringLiteral(" LEFT JOIN ")) + join.table +
               u' ' + join.alias + QStringLiteral(" ON ") + join.on;
    return sql;
}

// `firstIndex` leaves room for parameters placed earlier in the statement: with 3, the first
// binding goes to parameter 3. SQLite counts parameters from 1.
void QueryCompiler::bindAll(SqlStatement& statement, int firstIndex) const {
    for (qsizetype i = 0; i < bindings_.size(); ++i)
        ValueCodec::bind(statement, firstIndex + int(i), bindings_[i]);
}
