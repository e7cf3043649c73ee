/*
 * Turns account lines and their splits into variant maps, with the splits of a line as a nested
 * list of maps.
 */
#include "import/AccountDictionary.h"

#include <QVariantList>

namespace {
// An optional that holds an empty string still gets its key, so a reader can tell empty from
// unset.
template <typename T> void put(QVariantMap& map, const QString& key, const std::optional<T>& value) {
    if (value)
        map.insert(key, QVariant::fromValue(*value));
}
} // namespace

QVariantMap SplitRecord::toVariantMap() const {
    QVariantMap map;
    put(map, QStringLiteral("category"), category);
    put(map, QStringLiteral("amount"), amount);
    put(map, QStringLiteral("memo"), memo);
    return map;
}

QVariantMap AccountLine::toVariantMap() const {
    QVariantMap map;
    put(map, QStringLiteral("dateString"), dateString);
    put(map, QStringLiteral("payee"), payee);
    map.insert(QStringLiteral("amount"), QVariant::fromValue(amount));
    put(map, QStringLiteral("memo"), memo);
    // Converted by hand because int64_t is plain long on some platforms; this way the variant
    // holds a qlonglong everywhere.
    if (checkNumber)
        map.insert(QStringLiteral("checkNumber"), qlonglong(*checkNumber));
    map.insert(QStringLiteral("isPending"), isPending);
    QVariantList list;
    for (const SplitRecord& split : splits)
        list.append(split.toVariantMap());
    map.insert(QStringLiteral("splits"), list);
    return map;
}
