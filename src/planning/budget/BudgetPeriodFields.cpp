/*
 * Formats a day by setting the given pattern on a local formatter obtained from the defaults.
 */
#include "planning/budget/BudgetPeriodFields.h"

#include "platform/foundation/DLDateFormatter.h"

QString BudgetPeriodFields::formatted(const Date& day, const QString& pattern) {
    DLDateFormatter formatter = Date::defaultDateFormatter_DL();
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(day);
}
