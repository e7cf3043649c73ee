/*
 * Switches the time zone for the C library and for Clock together, so both agree on local time;
 * tzset() makes the changed TZ take effect.
 */
#include "support/TimeZoneSupport.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"

#include <QTimeZone>

#include <ctime>

namespace test {
void useTimeZone(const QByteArray& ianaName) {
    const QTimeZone zone(ianaName);
    DL_ASSERT(zone.isValid(), "the test machine lacks this time zone");
    qputenv("TZ", ianaName);
    tzset();
    Clock::setLocalTimeZone(zone);
}

void resetTimeZone() {
    qputenv("TZ", "UTC");
    tzset();
    Clock::setLocalTimeZone(std::nullopt);
}
} // namespace test
