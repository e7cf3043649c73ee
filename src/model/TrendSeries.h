#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>

class ObjectContext;

// One point of a trend series: a home-currency value on a calendar day.
struct TrendPoint {
    Decimal value;
    Date date;
    bool operator==(const TrendPoint& other) const = default;
};

// The overall balance at the end of each given day: one full overall balance for the first day, then
// the previous value plus the range total of the days in between, so foreign accounts convert once per
// window.
class TrendSeries {
public:
    static QList<TrendPoint> balanceTrendForMonths(const QList<Date>& days, ObjectContext& context);
};
