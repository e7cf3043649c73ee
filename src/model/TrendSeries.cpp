#include "model/TrendSeries.h"

#include "model/Account.h"

QList<TrendPoint> TrendSeries::balanceTrendForMonths(const QList<Date>& days, ObjectContext& context) {
    QList<TrendPoint> points;
    if (days.isEmpty())
        return points;
    points.reserve(days.size());
    Decimal value = Account::overallBalanceOnDate(days.first(), context);
    points.append({value, days.first()});
    for (qsizetype i = 1; i < days.size(); ++i) {
        value += Account::totalFromDate(days[i - 1].daysLater_DL(1), days[i], context);
        points.append({value, days[i]});
    }
    return points;
}
