#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The seam through which the system asks the world what time it is and in which zone the user lives.
// Tests fix "now" and the local zone; the application uses the system clock and zone.
class Clock {
public:
    static QDateTime now();           // the current instant, in UTC
    static QTimeZone localTimeZone(); // the user's time zone

    static void setFixedNow(std::optional<QDateTime> instant);
    static void setLocalTimeZone(std::optional<QTimeZone> zone);
};
