/*
 * Turns series keys and a date range into monthly points. The list of month ends is fixed first,
 * and up to three passes then work from it: the balance through TrendSeries, income and expense
 * together from one breakdown per month, and the categories one by one through grouped queries.
 * Cancellation is polled before each month's breakdown and before each category's queries, so a
 * query already running is finished first. A series enters the result only once it is complete.
 */
#include "reports/trends/TrendsSeries.h"

#include "model/CategoryBreakdown.h"
#include "model/CategoryDL.h"
#include "model/HomeCurrency.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"

#include <algorithm>

namespace {
bool isCancelled(const TrendsSeries::Cancelled& cancelled) {
    return cancelled && cancelled();
}

// A category's amount in each month, the same sums as its amountFromDate month by month: every line
// converted on its own into the home currency (lines of one currency and amount convert alike, so a
// group's converted amount times its count), none counting as zero. Read in one grouped query per entity
// over the whole range, by day, instead of two per month.
QList<TrendPoint> categorySeries(const CategoryDL& category, const QList<Date>& monthEnds,
                                 ObjectContext& context) {
    // One running total per month, indexed by the months since the first one; a month without
    // lines keeps its initial value. The month list must not be empty, because its first and last
    // entries are read below; months() sees to that.
    QList<Decimal> totals(monthEnds.size());
    const Date firstMonth = monthEnds.first().beginningOfMonth_dl();
    const Predicate mine = Key(QStringLiteral("category")) == &category;
    HomeCurrency converter(context);
    const auto addLines = [&](const QString& entity, const QString& currencyPath, const QString& datePath,
                              const Predicate& filter) {
        // The bounds are whole months, so the last month counts in full even when the report range
        // ends in the middle of it.
        const Predicate inRange =
            Predicate::between(datePath, predicateValue(firstMonth), predicateValue(monthEnds.last()));
        // The amount is a group key as well as the summed column, so that a foreign amount can be
        // converted per line: three lines of 10.00 on one day form one row with count 3, and 10.00
        // is converted once and multiplied by 3. The loop reads the keys by position: currency,
        // amount, date.
        const QList<GroupedSum> rows = context.sumGroupedBy(
            entity, QStringLiteral("amount"), {currencyPath, QStringLiteral("amount"), datePath},
            mine && inRange && filter);
        for (const GroupedSum& row : rows) {
            // In a range that starts in March, a row dated in May adds to index 2. The check below
            // keeps an index outside the range from reaching the totals.
            const qsizetype month = row.keys.value(2).value<Date>().numberOfMonthsAfter_dl(firstMonth);
            if (month < 0 || month >= totals.size())
                continue;
            const QString code = row.keys.value(0).toString();
            totals[month] +=
                code == converter.homeCode()
                    ? row.sum
                    : converter.toHome(row.keys.value(1).value<Decimal>(), code, "category amount") *
                          Decimal(int64_t(row.count));
        }
    };
    // A split has no date or currency of its own here; both are reached through the transaction
    // that owns its split set.
    addLines(QStringLiteral("Split"), QStringLiteral("splitSet.transaction.account.currencyCode"),
             QStringLiteral("splitSet.transaction.date"), Predicate());
    // Only transactions without a split set are read here. One with splits already counts through
    // its split lines, and its own amount would come on top of them.
    addLines(QStringLiteral("Transaction"), QStringLiteral("account.currencyCode"), QStringLiteral("date"),
             Key(QStringLiteral("splitSet")).isNull());
    QList<TrendPoint> points;
    points.reserve(monthEnds.size());
    for (qsizetype i = 0; i < monthEnds.size(); ++i)
        points.append({totals[i], monthEnds[i]});
    return points;
}

Decimal sumOf(const BreakdownTable& side) {
    Decimal total;
    for (const Decimal& value : side)
        total += value;
    return total;
}
} // namespace

// Today always lies within the range: with transactions from 5 March to 20 April and today 10
// June, it runs from 5 March to 10 June.
TrendsSeries::Range TrendsSeries::reportDateRange(const Date& today, ObjectContext& context) {
    const std::optional<Date> earliest = Transaction::dateOfEarliestTransactionInContext(context);
    const std::optional<Date> latest = Transaction::dateOfLatestTransactionInContext(context);
    if (!earliest || !latest)
        return {today, today};
    return {std::min(today, *earliest), std::max(today, *latest)};
}

QList<Date> TrendsSeries::months(const Range& range) {
    QList<Date> list = Date::monthsFromStartDate(range.first, range.second);
    // Callers take the first and last entry without checking, so an empty list is replaced by the
    // end of the range's last month.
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
        // Only the balance uses this changed copy: for a range ending on 10 June its last point is
        // asked for 10 June, while the other series keep 30 June.
        QList<Date> days = monthEnds;
        days.last() = range.second;
        result.series.insert(TrendsSeriesKey::balance(), TrendSeries::balanceTrendForMonths(days, context));
    }

    if (wantsIncome || wantsExpense) {
        QList<TrendPoint> income;
        QList<TrendPoint> expense;
        for (const Date& monthEnd : monthEnds) {
            // Stopping here leaves the half-filled income and expense lists out of the result; a
            // balance computed above stays in it.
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
        // The fixed series are done by now, and a category listed twice is computed once.
        if (!key.isCategory() || result.series.contains(key))
            continue;
        const CategoryDL* category = CategoryDL::withCloudID(key.categoryCloudID(), context);
        // A missing category is reported apart, so that it can be told from one that merely has no
        // lines and gets a series of zeros.
        if (category == nullptr) {
            result.missing.append(key);
            continue;
        }
        if (isCancelled(cancelled)) {
            result.cancelled = true;
            return result;
        }
        const QList<TrendPoint> points = categorySeries(*category, monthEnds, context);
        result.series.insert(key, points);
    }
    return result;
}
