/*
 * Sorts due days into states, describes them for display and decides on reminders, all from the
 * signed number of days between today and the due day. Negative numbers mean overdue, and no
 * function keeps state.
 */
#include "model/helpers/DueState.h"

namespace due_state {
QString stateForDaysUntilDue(int64_t daysUntilDue) {
    // The limits are tested in rising order, so each test relies on the earlier ones: 7 falls
    // within 7 days, 8 within 30 and 31 is later.
    if (daysUntilDue <= 0)
        return DLScheduledItemStateDue;
    if (daysUntilDue <= 7)
        return DLScheduledItemStateWithin7Days;
    if (daysUntilDue <= 30)
        return DLScheduledItemStateWithin30Days;
    return defineDLScheduledItemStateLater;
}

QString state(const Date& dueDate, const Date& today) {
    return stateForDaysUntilDue(dueDate.numberOfDaysAfter_DL(today));
}

QVariantMap descriptionOfDueDate(const Date& dueDate, const Date& today) {
    const int64_t days = dueDate.numberOfDaysAfter_DL(today);
    const auto typed = [](const char* type) {
        return QVariantMap{{QStringLiteral("type"), QString::fromUtf8(type)}};
    };
    const auto counted = [](const char* type, int64_t count) {
        return QVariantMap{{QStringLiteral("type"), QString::fromUtf8(type)},
                           {QStringLiteral("count"), QVariant::fromValue<qint64>(count)}};
    };
    if (days == -1)
        return typed("yesterday");
    // Yesterday has been handled above, so the count, negated to be positive, is at least 2 here.
    if (days < -1)
        return counted("days ago", -days);
    if (days == 0)
        return typed("today");
    if (days == 1)
        return typed("tomorrow");
    if (days <= 7)
        return counted("in days", days);
    return typed("date");
}

bool shouldRemind(std::optional<int64_t> reminderDays, const Date& dueDate, const Date& today) {
    // No value means no reminder, whereas 0 reminds from the due day on. With 3, an item due in 5
    // days stays quiet and one due in 3 reminds.
    if (!reminderDays)
        return false;
    // today >= dueDate - reminderDays, compared as day counts so that no reminder value can overflow a date.
    return dueDate.numberOfDaysAfter_DL(today) <= *reminderDays;
}
} // namespace due_state
