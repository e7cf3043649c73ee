/*
 * Turns the data model's loosely typed due-date map into a kind and a count, and words the result.
 * Both of() overloads end in fromMap(), the one without a today supplying the current day, and
 * text() then switches on the kind.
 */
#include "planning/scheduled/DueDateDescription.h"

#include "model/ScheduledItem.h"
#include "platform/foundation/DateText.h"

DueDateDescription DueDateDescription::of(const Date& dueDate, const Date& today) {
    return fromMap(ScheduledItem::descriptionOfDueDate(dueDate, today));
}

DueDateDescription DueDateDescription::of(const Date& dueDate) {
    return of(dueDate, Date::today_DL());
}

DueDateDescription DueDateDescription::fromMap(const QVariantMap& map) {
    DueDateDescription description;
    description.map = map;
    const QString type = map.value(QStringLiteral("type")).toString();
    // A missing or unreadable count becomes 0, and the value is used only by the two kinds that
    // carry one.
    const int64_t count = map.value(QStringLiteral("count")).toLongLong();
    if (type == QLatin1String("today")) {
        description.kind = Kind::Today;
    } else if (type == QLatin1String("yesterday")) {
        description.kind = Kind::Yesterday;
    } else if (type == QLatin1String("tomorrow")) {
        description.kind = Kind::Tomorrow;
    } else if (type == QLatin1String("in days")) {
        description.kind = Kind::InDays;
        description.count = count;
    } else if (type == QLatin1String("days ago")) {
        description.kind = Kind::DaysAgo;
        description.count = count;
    } else {
        // The count stays 0 here even if the map holds another one; the map itself is kept
        // unchanged.
        description.kind = Kind::Date;
    }
    return description;
}

// The due date is used only for the kind Date, so pass the one the description was made from; for
// other kinds a different date would go unnoticed.
QString DueDateDescription::text(const Date& dueDate) const {
    switch (kind) {
    case Kind::Today:
        return QStringLiteral("Today");
    case Kind::Yesterday:
        return QStringLiteral("Yesterday");
    case Kind::Tomorrow:
        return QStringLiteral("Tomorrow");
    case Kind::InDays:
        return QStringLiteral("In %1 days").arg(count);
    case Kind::DaysAgo:
        return QStringLiteral("%1 days ago").arg(count);
    case Kind::Date:
        break;
    }
    return DateText::dayAndMonth(dueDate);
}
