#pragma once

#include "platform/foundation/Date.h"

#include <QList>
#include <QString>

#include <utility>

// One calendar month or one calendar year of the breakdown report, both bounds included (UTC days).
struct BreakdownPeriod {
    enum class Kind { Month = 0, Year = 1 };

    Kind kind = Kind::Month;
    Date fromDate;
    Date toDate;

    // The month or year that holds the day.
    static BreakdownPeriod containing(Kind kind, const Date& date);
    // One month (or twelve) earlier or later, of the same kind; it may leave the report's date range.
    BreakdownPeriod previous() const;
    BreakdownPeriod next() const;
    // "March, 2024" for a month, "2024" for a year.
    QString title() const;

    bool operator==(const BreakdownPeriod& other) const = default;
};

// One entry of the period pull-down: a year with the months of the report range that fall in it.
struct BreakdownPeriodMenuYear {
    int year = 0;
    QList<Date> months; // month-end days, newest first

    bool operator==(const BreakdownPeriodMenuYear& other) const = default;
};

// The pull-down's entries for a report date range: newest year first, each year's months newest first;
// only months inside the range appear.
QList<BreakdownPeriodMenuYear> breakdownPeriodMenu(const std::pair<Date, Date>& reportRange);
