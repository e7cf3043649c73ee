/*
 * Turns a tracking row into a map for display and into a text key by which it can be recognised in
 * later results. Both forms take the row's kind from typeName(), so a changed name there alters
 * the map and the keys together. A group's map holds the maps of its members, built by the same
 * method.
 */
#include "model/BudgetTrackRow.h"

#include "model/CategoryLimit.h"

QString BudgetTrackRow::typeName(Type type) {
    switch (type) {
    case Type::Category:
        return QStringLiteral("category");
    case Type::Group:
        return QStringLiteral("group");
    case Type::Uncategorized:
        return QStringLiteral("uncategorized");
    case Type::Total:
        return QStringLiteral("total");
    }
    return {};
}

QVariantMap BudgetTrackRow::toVariantMap() const {
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("type"), typeName(type)},
                    {QStringLiteral("limit"), QVariant::fromValue(limit)},
                    {QStringLiteral("actual"), QVariant::fromValue(actual)}};
    if (type == Type::Category)
        map.insert(QStringLiteral("categoryLimit"), QVariant::fromValue<ManagedObject*>(categoryLimit));
    // The "categories" entry is present for a group even when it has no members, whereas the marks
    // below appear only when set.
    if (type == Type::Group) {
        QVariantList members;
        members.reserve(categories.size());
        for (const BudgetTrackRow& member : categories)
            members.append(member.toVariantMap());
        map.insert(QStringLiteral("categories"), members);
    }
    if (isNotBudgeted)
        map.insert(QStringLiteral("subtype"), QStringLiteral("notBudgeted"));
    if (shouldRemove)
        map.insert(QStringLiteral("shouldRemove"), true);
    if (shouldMoveToNotBudgeted)
        map.insert(QStringLiteral("shouldMoveToNotBudgeted"), true);
    return map;
}

// The prefixes keep kinds apart: a group named "total" gives "group:total", not the total row's
// "total". Renaming a group changes its key, while renaming a category does not, since that key
// comes from the limit's identifier.
QString BudgetTrackRow::key() const {
    switch (type) {
    case Type::Category:
        return limitID.uriRepresentation();
    case Type::Group:
        return (isNotBudgeted ? QStringLiteral("notBudgeted:") : QStringLiteral("group:")) + name;
    case Type::Uncategorized:
    case Type::Total:
        return typeName(type);
    }
    return {};
}
