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
    // Asserts on a key that the entity does not have.
    Column column(const QString& keyPath);
    QString condition(const Predicate& predicate);
    QString orderBy(const QList<SortDescriptor>& descriptors);
    // The FROM clause with every join the compiled paths needed.
    QString from() const;
    void bindAll(SqlStatement& statement, int firstIndex = 1) const;
    const QList<ValueCodec::Stored>& bindings() const { return bindings_; }

private:
    QueryCompiler(const DataModel& model, const EntityDescription& root, QString storeIdentifier,
                  std::shared_ptr<int> aliasCounter);
    QString addBinding(ValueCodec::Stored value);
    QString bindValue(const Column& column, const QVariant& value);
    qint64 rowOf(const QVariant& value, const EntityDescription& entity) const;
    QString compareSql(const Column& column, Predicate::Operator op, const QVariant& value);

    const DataModel& model_;
    const EntityDescription& root_;
    QString store_;
    std::shared_ptr<int> aliasCounter_;
    QString alias_;
    QStringList joins_;
    QHash<QString, QString> joinAliases_; // key path prefix -> alias
    QList<ValueCodec::Stored> bindings_;
};
