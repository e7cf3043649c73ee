#pragma once

#include "platform/data/DataModel.h"
#include "platform/data/Predicate.h"
#include "platform/data/SortDescriptor.h"
#include "platform/data/ValueCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class SqlStatement;

// Turns key paths, predicates and sort descriptors on one entity into SQL text made only of the model's
// quoted names, with every value bound as a parameter (in the order of `bindings()`).
class QueryCompiler {
public:
    struct Column {
        QString sql;                                           // t0."amount"
        const AttributeDescription* attribute = nullptr;       // when the path ends at an attribute
        const RelationshipDescription* relationship = nullptr; // when it ends at a to-one relationship
    };

    QueryCompiler(const DataModel& model, const EntityDescription& root, QString storeIdentifier);

    const QString& rootAlias() const { return alias_; }
    // Asserts on a key that the entity does not have. A path through to-one relationships joins their
    // records as optional (LEFT JOIN) unless a condition needs them to exist.
    Column column(const QString& keyPath);
    // The SQL of a WHERE clause. Where a term of the whole clause can only hold for a record at the end
    // of a path (a comparison with a value), that path is joined as required, which lets SQLite start
    // from the joined table's index (a range of days, say) and gives the same rows.
    QString condition(const Predicate& predicate);
    QString orderBy(const QList<SortDescriptor>& descriptors);
    // The FROM clause with every join the compiled paths needed.
    QString from() const;
    void bindAll(SqlStatement& statement, int firstIndex = 1) const;
    const QList<ValueCodec::Stored>& bindings() const { return bindings_; }

private:
    QueryCompiler(const DataModel& model, const EntityDescription& root, QString storeIdentifier,
                  std::shared_ptr<int> aliasCounter);
    struct Join {
        QString table;
        QString alias;
        QString on;
        bool required = false;
    };

    // `requiresRow`: the term holding needs every record along the path.
    Column column(const QString& keyPath, bool requiresRow);
    // `whole`: the predicate is the whole clause or one of its top-level AND terms.
    QString condition(const Predicate& predicate, bool whole);
    QString addBinding(ValueCodec::Stored value);
    QString bindValue(const Column& column, const QVariant& value);
    ValueCodec::Stored storedValue(const Column& column, const QVariant& value) const;
    // "subject IN (values)"; false for no values.
    QString membershipSql(const QString& subject, const QList<ValueCodec::Stored>& values);
    qint64 rowOf(const QVariant& value, const EntityDescription& entity) const;
    QString compareSql(const Predicate::Node& node, bool whole);

    const DataModel& model_;
    const EntityDescription& root_;
    QString store_;
    std::shared_ptr<int> aliasCounter_;
    QString alias_;
    QList<Join> joins_;
    QHash<QString, qsizetype> joinIndexes_; // key path prefix -> its join
    QList<ValueCodec::Stored> bindings_;
};
