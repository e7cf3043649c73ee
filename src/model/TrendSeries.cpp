#include "model/TrendSeries.h"

#include "model/Account.h"
#include "model/HomeCurrency.h"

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
    // per account and window. Each window is one grouped query by account that reads only its own days
    // through the index on the day, so the whole series reads every transaction at most once.
    HomeCurrency converter(context);
    for (qsizetype i = 1; i < days.size(); ++i) {
        const Predicate window = Key(QStringLiteral("date")) >= days[i - 1].daysLater_DL(1) &&
                                 Key(QStringLiteral("date")) <= days[i];
        const QList<GroupedSum> rows = context.sumGroupedBy(
            QStringLiteral("Transaction"), QStringLiteral("amount"), {QStringLiteral("account")}, window);
        for (const GroupedSum& row : rows) {
            const auto* account = static_cast<const Account*>(row.keys.value(0).value<ManagedObject*>());
            if (account != nullptr)
                value += converter.toHome(row.sum, account->currencyCode(), "range total of an account");
        }
        points.append({value, days[i]});
    }
    return points;
}
