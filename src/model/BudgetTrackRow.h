#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class CategoryLimit;

// One row of a budget's tracking: a category with its limit, a category group (or "Not Budgeted") with
// its member rows, the uncategorised money of the period, or the total. Amounts are exact decimals in the
// home currency and keep their signs (money out negative); a group's and the total's are the sums of
// their rows once summarised.
struct BudgetTrackRow {
    enum class Type { Category, Group, Uncategorized, Total };

    Type type = Type::Category;
    QString name;
    bool isNotBudgeted = false; // the "Not Budgeted" group
    Decimal limit;
    Decimal actual;
    // A category row's limit; the identifier outlives the record, which a merge may delete.
    CategoryLimit* categoryLimit = nullptr;
    ObjectID limitID;
    QList<BudgetTrackRow> categories; // a group's members

    // Marks of the limit editor: the row's new limit lies on the other side, or it went to zero without
    // money moving in the period.
    bool shouldRemove = false;
    bool shouldMoveToNotBudgeted = false;

    bool isGroup() const { return type == Type::Group; }
    bool isCategory() const { return type == Type::Category; }

    // The map form: "name", "type" ("category", "group", "uncategorized", "total"), "limit", "actual",
    // and by kind "categoryLimit", "categories", "subtype" "notBudgeted", "shouldRemove",
    // "shouldMoveToNotBudgeted".
    QVariantMap toVariantMap() const;
    // Finds the row again in fresh results: its limit, its group's name, or its kind.
    QString key() const;
    static QString typeName(Type type);
};
