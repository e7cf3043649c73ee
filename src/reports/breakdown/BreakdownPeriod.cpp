/*
 * Works out a period's bounds and title, the steps to its neighbours, and the pull-down's list of
 * years and months.
 */
#include "reports/breakdown/BreakdownPeriod.h"

#include "platform/foundation/DLDateFormatter.h"

BreakdownPeriod BreakdownPeriod::containing(Kind kind, const Date& date) {
    BreakdownPeriod period;
    period.kind = kind;
    if (kind == Kind::Month) {
        period.fromDate = date.beginningOfMonth_dl();
        period.toDate = date.endOfMonth_dl();
    } else {
        period.fromDate = Date::dateWithYear_DL(date.year_DL(), 1, 1);
        period.toDate = Date::dateWithYear_DL(date.year_DL(), 12, 31);
    }
    return period;
}

BreakdownPeriod BreakdownPeriod::previous() const {
    // Stepping from the first day avoids days that the target month lacks, and containing then
    // works out the new end: March 2024 goes to February 1, then to February 1 to 29.
    return containing(kind, fromDate.monthsAgo_DL(kind == Kind::Month ? 1 : 12));
}

BreakdownPeriod BreakdownPeriod::next() const {
    return containing(kind, fromDate.monthsLater_DL(kind == Kind::Month ? 1 : 12));
}

QString BreakdownPeriod::title() const {
    DLDateFormatter formatter = Date::defaultDateFormatter_DL();
    formatter.setDateFormat(kind == Kind::Month ? QStringLiteral("MMMM, yyyy") : QStringLiteral("yyyy"));
    return formatter.stringFromDate(fromDate);
}

QList<BreakdownPeriodMenuYear> breakdownPeriodMenu(const std::pair<Date, Date>& reportRange) {
    QList<BreakdownPeriodMenuYear> years;
    // Prepending turns months that arrive oldest first into newest first. November 2023 to
    // February 2024 gives 2024 with February and January, then 2023 with December and November.
    for (const Date& month : Date::monthsFromStartDate(reportRange.first, reportRange.second)) {
        if (years.isEmpty() || years.first().year != month.year_DL())
            years.prepend({month.year_DL(), {}});
        years.first().months.prepend(month);
    }
    return years;
}
