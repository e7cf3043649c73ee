#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QString>

class CategoryGroup;
class ObjectContext;

// Home-currency sums by breakdown key: a category's or a group's object identifier, or the null
// identifier for uncategorised amounts (transactions without category or split set, split lines
// without category).
using BreakdownTable = QHash<ObjectID, Decimal>;

// How much each category (or group) took in and paid out over a range of days, in the home currency.
// A key with a sum above zero stands under income, any other under expense. Sums come from two grouped
// aggregate queries (unsplit transactions, split lines), one row per account currency and category;
// each row is rounded to cents and converted once, never per transaction.
struct CategoryBreakdown {
    BreakdownTable expense;
    BreakdownTable income;

    bool operator==(const CategoryBreakdown& other) const = default;

    // Adds the sums of "Transaction" (unsplit only) or "Split" over the range to `table`.
    static void updateBreakdownTable(BreakdownTable& table, const Date& from, const Date& to,
                                     const QString& entity, ObjectContext& context);
    // Transactions and split lines together, before the split into sides.
    static BreakdownTable fastCategorySums(const Date& from, const Date& to, ObjectContext& context);
    static CategoryBreakdown ungrouped(const Date& from, const Date& to, ObjectContext& context);
    // No group: rolled up to groups. A group: limited to that group's categories.
    static CategoryBreakdown grouped(const Date& from, const Date& to, const CategoryGroup* group,
                                     ObjectContext& context);
    // A category of a group counts under its group's key; others keep their own.
    static BreakdownTable groupBreakdown(const BreakdownTable& side, ObjectContext& context);
    static BreakdownTable removeAllObjectsNotInGroup(const CategoryGroup* group, const BreakdownTable& side,
                                                     ObjectContext& context);
    static Decimal expenseTotal(const Date& from, const Date& to, ObjectContext& context);
    static Decimal incomeTotal(const Date& from, const Date& to, ObjectContext& context);
};
