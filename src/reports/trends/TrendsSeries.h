#pragma once

#include "model/TrendSeries.h"
#include "reports/trends/TrendsSeriesKey.h"

#include <QHash>
#include <QList>

#include <functional>
#include <utility>

class ObjectContext;

// The monthly data of the trends report's series, computed on whichever context is given (the report
// runs it on a context of its own, off the main thread). Every series of one computation has one point
// per month of the report range, in ascending order:
// - balance: the overall balance at each month's last day, the last point at the range's end instead;
// - income and expense: the month's income (zero or above) or expense (zero or below) total, dated the
//   month's last day, also when that lies after today;
// - a category: its home-currency amount in the month (zero without lines), dated the month's last day.
class TrendsSeries {
public:
    using Range = std::pair<Date, Date>;
    // Answers true when the computation is no longer wanted; it then stops between months.
    using Cancelled = std::function<bool()>;

    // [the earlier of today and the earliest transaction, the later of today and the latest]; [today, today]
    // without transactions.
    static Range reportDateRange(const Date& today, ObjectContext& context);
    // The last day of every month from the range's first month through its last; never empty.
    static QList<Date> months(const Range& range);

    struct Result {
        QHash<TrendsSeriesKey, QList<TrendPoint>> series;
        // Category keys whose category no longer exists in the context (deleted meanwhile).
        QList<TrendsSeriesKey> missing;
        bool cancelled = false;
    };
    // The series of every key over the range. Income and expense read one breakdown per month between
    // them. A cancelled computation answers what it had finished, flagged as cancelled.
    static Result compute(const QList<TrendsSeriesKey>& keys, const Range& range, ObjectContext& context,
                          const Cancelled& cancelled = {});
};
