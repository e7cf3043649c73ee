#pragma once

#include "platform/foundation/Date.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// How near a scheduled item's due day is: the due state that groups the scheduled-items screen, the
// description that labels its due date, and whether its reminder is due. Pure functions of the due day and
// today, so they are tested without a clock.
namespace due_state {
// The due states, never stored; the screen recognises its group rows by these exact strings.
inline const QString DLScheduledItemStateDue = QStringLiteral("DLScheduledItemStateDue");
inline const QString DLScheduledItemStateWithin7Days = QStringLiteral("DLScheduledItemStateWithin7Days");
inline const QString DLScheduledItemStateWithin30Days = QStringLiteral("DLScheduledItemStateWithin30Days");
inline const QString defineDLScheduledItemStateLater = QStringLiteral("defineDLScheduledItemStateLater");

// The state for a due day `daysUntilDue` days after today (0 or less: due today or overdue).
QString stateForDaysUntilDue(int64_t daysUntilDue);
QString state(const Date& dueDate, const Date& today);

// {"type": "yesterday" | "days ago" | "today" | "tomorrow" | "in days" | "date"}, with "count" (whole days,
// counted forward or back) for "days ago" and "in days".
QVariantMap descriptionOfDueDate(const Date& dueDate, const Date& today);

// A reminder set `reminderDays` ahead is due from that many days before the due day on, overdue included.
bool shouldRemind(std::optional<int64_t> reminderDays, const Date& dueDate, const Date& today);
} // namespace due_state
