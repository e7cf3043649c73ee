#pragma once

#include <QByteArray>

namespace test {
// Makes the zone (an IANA name) the user's time zone for the process and for Clock alike, so that code
// that wrongly reads the machine's local time shows up as a shifted day.
void useTimeZone(const QByteArray& ianaName);
// Back to UTC, as the test runner starts.
void resetTimeZone();
} // namespace test
