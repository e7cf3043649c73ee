#pragma once

#include "platform/data/EntityDescription.h"

#include <QString>

// Names in generated SQL. Every table and column name comes from the model's descriptions (never from
// outside input) and is quoted, so that names such as "Transaction", "index", "from" and "to" are safe.
namespace SqlNames {
inline QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}
inline QString primaryKey() {
    return QStringLiteral("\"_pk\"");
}
inline QString columnType(AttributeType type) {
    switch (type) {
    case AttributeType::Decimal:
        return QStringLiteral("TEXT COLLATE DLDECIMAL");
    case AttributeType::Text:
    case AttributeType::Day:
    case AttributeType::Archived:
        return QStringLiteral("TEXT");
    case AttributeType::Instant:
    case AttributeType::Boolean:
    case AttributeType::Integer:
        return QStringLiteral("INTEGER");
    }
    return QStringLiteral("TEXT");
}
} // namespace SqlNames
