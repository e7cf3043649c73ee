#include "reports/trends/TrendsSeries.h"

#include "model/CategoryBreakdown.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"

#include <algorithm>

namespace {
bool isCancelled(const TrendsSeries::Cancelled& cancelled) {
    return cancelled && cancelled();
}

Decimal sumOf(const BreakdownTable& side) {
    Decimal total;
    for (const Decimal& value : side)
        total += value;
    return total;
}
} // namespace

TrendsSeries::Range TrendsSeries::reportDateRange(const Date& today, ObjectContext& context) {
    const std::optional<Date> earliest = Transaction::dateOfEarliestTransactionInContext(context);
    const std::optional<Date> latest = Transaction::dateOfLatestTransactionInContext(context);
    if (!earliest || !latest)
        return {today, today};
    return {std::min(today, *earliest), std::max(today, *latest)};
}

QList<Date> TrendsSeries::months(const Range& range) {
    QList<Date> list = Date::monthsFromStartDate(range.first, range.second);
    if (list.isEmpty())
        list.append(range.second.endOfMonth_dl());
    return list;
}

TrendsSeries::Result TrendsSeries::compute(const QList<TrendsSeriesKey>& keys, const Range& range,
                                           ObjectContext& context, const Cancelled& cancelled) {
    Result result;
    const QList<Date> monthEnds = months(range);
    const bool wantsIncome = keys.contains(TrendsSeriesKey::income());
    const bool wantsExpense = keys.contains(TrendsSeriesKey::expense());

    if (keys.contains(TrendsSeriesKey::balance())) {
        QList<Date> days = monthEnds;
        days.last() = range.second;
        result.series.insert(TrendsSeriesKey::balance(), TrendSeries::balanceTrendForMonths(days, context));
    }

    if (wantsIncome || wantsExpense) {
        QList<TrendPoint> income;
        QList<TrendPoint> expense;
        for (const Date& monthEnd : monthEnds) {
            if (isCancelled(cancelled)) {
                result.cancelled = true;
                return result;
            }
            const CategoryBreakdown breakdown =
                CategoryBreakdown::ungrouped(monthEnd.beginningOfMonth_dl(), monthEnd, context);
            income.append({sumOf(breakdown.income), monthEnd});
            expense.append({sumOf(breakdown.expense), monthEnd});
        }
        if (wantsIncome)
            result.series.insert(TrendsSeriesKey::income(), income);
        if (wantsExpense)
            result.series.insert(TrendsSeriesKey::expense(), expense);
    }

    for (const TrendsSeriesKey& key : keys) {
        if (!key.isCategory() || result.series.contains(key))
            continue;
        const CategoryDL* category = CategoryDL::withCloudID(key.categoryCloudID(), context);
        if (category == nullptr) {
            result.missing.append(key);
            continue;
        }
        QList<TrendPoint> points;
        points.reserve(monthEnds.size());
        for (const Date& monthEnd : monthEnds) {
            if (isCancelled(cancelled)) {
                result.cancelled = true;
                return result;
            }
            const std::optional<Decimal> amount =
                category->amountFromDate(monthEnd.beginningOfMonth_dl(), monthEnd);
            points.append({amount.value_or(Decimal(0)), monthEnd});
        }
        result.series.insert(key, points);
    }
    return result;
}
