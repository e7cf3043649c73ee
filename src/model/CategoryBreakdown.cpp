/*
 * Builds income and expense tables per category from grouped database sums. Unsplit transactions
 * and split lines are first added into one table, and only then does the sign of each category's
 * net sum choose its side. Rolling up to groups or filtering by one group works on the finished
 * sides. The null identifier is a valid key throughout and stands for money without a category.
 */
#include "model/CategoryBreakdown.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/HomeCurrency.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"

namespace {
void addTo(BreakdownTable& table, const ObjectID& key, const Decimal& amount) {
    auto found = table.find(key);
    if (found == table.end())
        table.insert(key, amount);
    else
        *found += amount;
}

Decimal sumOf(const BreakdownTable& side) {
    Decimal total;
    for (const Decimal& value : side)
        total += value;
    return total;
}

// The null key has no record to look up, so it yields null, which the callers treat as belonging
// to no group.
CategoryDL* categoryForKey(const ObjectID& key, ObjectContext& context) {
    return key.isNull() ? nullptr : CategoryDL::findByID(key, context);
}
} // namespace

// Adds to what the table already holds, so one table can collect several calls. The entity must be
// one of the two names tested here, since each has its own path to the account's currency and to
// the date.
void CategoryBreakdown::updateBreakdownTable(BreakdownTable& table, const Date& from, const Date& to,
                                             const QString& entity, ObjectContext& context) {
    QString currencyPath;
    Predicate filter;
    if (entity == QLatin1String("Transaction")) {
        currencyPath = QStringLiteral("account.currencyCode");
        // A split transaction is left out because its lines are summed by the "Split" query;
        // counting both would double the money.
        filter = Key(QStringLiteral("splitSet")).isNull() &&
                 Predicate::between(QStringLiteral("date"), predicateValue(from), predicateValue(to));
    } else if (entity == QLatin1String("Split")) {
        currencyPath = QStringLiteral("splitSet.transaction.account.currencyCode");
        filter = Predicate::between(QStringLiteral("splitSet.transaction.date"), predicateValue(from),
                                    predicateValue(to));
    } else {
        DL_ASSERT(false, "");
    }
    const QString home = HomeCurrency::codeInContext(context);
    const QList<GroupedSum> rows = context.sumGroupedBy(entity, QStringLiteral("amount"),
                                                        {currencyPath, QStringLiteral("category")}, filter);
    for (const GroupedSum& row : rows) {
        // The key values follow the order of the grouping paths in the query: currency first,
        // category second.
        const Decimal cents = row.sum.roundToNearestCent_dl();
        const QString code = row.keys.value(0).toString();
        DL_ASSERT(!code.isEmpty(),
                  "currencyCode should always be non-nil since all accounts should have currency");
        // Stays null when the row has no category, which files the sum under uncategorised.
        ObjectID key;
        const QVariant categoryValue = row.keys.value(1);
        if (categoryValue.isValid()) {
            const ManagedObject* category = categoryValue.value<ManagedObject*>();
            DL_ASSERT(category != nullptr &&
                          category->entity().name == QLatin1String(CategoryDL::kEntityName),
                      "should be category");
            key = category->objectID();
        }
        // A category used in accounts of two currencies comes back as two rows, so the converted
        // amounts must be added up, not overwritten.
        addTo(table, key, HomeCurrency::convert(cents, code, home, context, "category sum"));
    }
}

BreakdownTable CategoryBreakdown::fastCategorySums(const Date& from, const Date& to, ObjectContext& context) {
    BreakdownTable table;
    updateBreakdownTable(table, from, to, QStringLiteral("Transaction"), context);
    updateBreakdownTable(table, from, to, QStringLiteral("Split"), context);
    return table;
}

// Sides go by the net sum: a category with -30 and +50 in the range appears as 20 under income and
// not at all under expense. A net sum of exactly zero lands under expense.
CategoryBreakdown CategoryBreakdown::ungrouped(const Date& from, const Date& to, ObjectContext& context) {
    CategoryBreakdown breakdown;
    const BreakdownTable sums = fastCategorySums(from, to, context);
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (it.value().isGreaterThan_dl(Decimal(0)))
            breakdown.income.insert(it.key(), it.value());
        else
            breakdown.expense.insert(it.key(), it.value());
    }
    return breakdown;
}

// The sides are fixed per category before any roll-up, so one group can stand on both: members at
// -100 and +30 give the group -100 under expense and 30 under income, not -70.
CategoryBreakdown CategoryBreakdown::grouped(const Date& from, const Date& to, const CategoryGroup* group,
                                             ObjectContext& context) {
    CategoryBreakdown breakdown = ungrouped(from, to, context);
    if (group == nullptr) {
        breakdown.expense = groupBreakdown(breakdown.expense, context);
        breakdown.income = groupBreakdown(breakdown.income, context);
    } else {
        breakdown.expense = removeAllObjectsNotInGroup(group, breakdown.expense, context);
        breakdown.income = removeAllObjectsNotInGroup(group, breakdown.income, context);
    }
    return breakdown;
}

BreakdownTable CategoryBreakdown::groupBreakdown(const BreakdownTable& side, ObjectContext& context) {
    BreakdownTable rolled;
    for (auto it = side.cbegin(); it != side.cend(); ++it) {
        const CategoryDL* category = categoryForKey(it.key(), context);
        const CategoryGroup* group = category == nullptr ? nullptr : category->group();
        // Several categories can share a group, so their amounts are added under its key. The null
        // key and categories without a group pass through unchanged.
        addTo(rolled, group == nullptr ? it.key() : group->objectID(), it.value());
    }
    return rolled;
}

// A null group keeps nothing. Uncategorised amounts are dropped too, as they have no category that
// could belong to the group. Keys stay those of the categories, so each is inserted once and needs
// no adding.
BreakdownTable CategoryBreakdown::removeAllObjectsNotInGroup(const CategoryGroup* group,
                                                             const BreakdownTable& side,
                                                             ObjectContext& context) {
    BreakdownTable kept;
    if (group == nullptr)
        return kept;
    const ObjectID wanted = group->objectID();
    for (auto it = side.cbegin(); it != side.cend(); ++it) {
        const CategoryDL* category = categoryForKey(it.key(), context);
        if (category != nullptr && category->group() != nullptr && category->group()->objectID() == wanted)
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// Adds up net sums per category, so income booked in a mostly spending category lowers this total
// and does not show in incomeTotal().
Decimal CategoryBreakdown::expenseTotal(const Date& from, const Date& to, ObjectContext& context) {
    return sumOf(ungrouped(from, to, context).expense);
}

Decimal CategoryBreakdown::incomeTotal(const Date& from, const Date& to, ObjectContext& context) {
    return sumOf(ungrouped(from, to, context).income);
}
