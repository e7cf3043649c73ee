#pragma once

#include "platform/foundation/Date.h"

#include <QString>

// What the new-budget, next-period and settings sheets show and take: a name, the first day and the
// number of months.
struct BudgetPeriodFields {
    QString name;
    Date startDate;
    qint64 months = 1;

    // A period is at least one month.
    bool hasValidPeriod() const { return months >= 1; }
    // The day formatted by the default formatter with the pattern ("MMMM, yyyy": "December, 2026").
    static QString formatted(const Date& day, const QString& pattern);
};
