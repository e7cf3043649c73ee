#include "model/TrendSeries.h"

#include "model/Account.h"
#include "model/HomeCurrency.h"

#include <algorithm>
#include <vector>

QList<TrendPoint> TrendSeries::balanceTrendForMonths(const QList<Date>& days, ObjectContext& context) {
    QList<TrendPoint> points;
    if (days.isEmpty())
        return points;
    points.reserve(days.size());
    Decimal value = Account::overallBalanceOnDate(days.first(), context);
    points.append({value, days.first()});
    if (days.size() == 1)
        return points;

    // The range total of each window is the exact sum of each account over the window, converted once
    // per account and window. One grouped query by account and day gives every window's sums in a
    // single pass over the store, instead of one pass per window.
    const Predicate afterFirst = Key(QStringLiteral("date")) >= days.first().daysLater_DL(1) &&
                                 Key(QStringLiteral("date")) <= days.last();
    const QList<GroupedSum> rows =
        context.sumGroupedBy(QStringLiteral("Transaction"), QStringLiteral("amount"),
                             {QStringLiteral("account"), QStringLiteral("date")}, afterFirst);
    std::vector<QHash<const Account*, Decimal>> windows(size_t(days.size()));
    for (const GroupedSum& row : rows) {
        const auto* account = static_cast<const Account*>(row.keys.value(0).value<ManagedObject*>());
        const Date day = row.keys.value(1).value<Date>();
        const auto window = std::lower_bound(days.cbegin() + 1, days.cend(), day);
        if (account == nullptr || window == days.cend())
            continue;
        windows[size_t(window - days.cbegin())][account] += row.sum;
    }
    HomeCurrency converter(context);
    for (qsizetype i = 1; i < days.size(); ++i) {
        const QHash<const Account*, Decimal>& sums = windows[size_t(i)];
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            value += converter.toHome(it.value(), it.key()->currencyCode(), "range total of an account");
        points.append({value, days[i]});
    }
    return points;
}
