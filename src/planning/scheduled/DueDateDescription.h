#pragma once

#include "platform/foundation/Date.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>

// How far a scheduled item's due day lies from today, as the screen words it: "Today", "Tomorrow",
// "In 3 days", "Yesterday", "4 days ago", or the date itself beyond a week. The typed value is read from the
// data model's description (its map form, {"type", "count"}), which stays beside it for callers that pass
// the map on.
struct DueDateDescription {
    enum class Kind { Today, Yesterday, DaysAgo, Tomorrow, InDays, Date };

    Kind kind = Kind::Today;
    // Whole days forward (InDays) or back (DaysAgo); 0 for the other kinds.
    int64_t count = 0;
    QVariantMap map;

    static DueDateDescription of(const Date& dueDate, const Date& today);
    static DueDateDescription of(const Date& dueDate);
    // An unknown type reads as a date, so an unexpected description still shows the due day.
    static DueDateDescription fromMap(const QVariantMap& map);

    // The due text; the due date itself ("MMM d") for the kind Date.
    QString text(const Date& dueDate) const;
};
