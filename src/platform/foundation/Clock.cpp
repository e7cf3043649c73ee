#include "platform/foundation/Clock.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {
QMutex clockMutex;
std::optional<QDateTime> fixedNow;
std::optional<QTimeZone> fixedZone;

// Asking the system for its zone reads the zone files each time; the answer is kept for a second, so that
// work over many records (an import stamps each new transaction) asks once, and a change of the
// system's zone is seen within a second.
constexpr qint64 kSystemZoneLifetimeMs = 1000;
QTimeZone keptSystemZone;
QElapsedTimer systemZoneAge;
} // namespace

QDateTime Clock::now() {
    QMutexLocker lock(&clockMutex);
    if (fixedNow)
        return fixedNow->toUTC();
    return QDateTime::currentDateTimeUtc();
}

QTimeZone Clock::localTimeZone() {
    QMutexLocker lock(&clockMutex);
    if (fixedZone)
        return *fixedZone;
    if (!systemZoneAge.isValid() || systemZoneAge.elapsed() >= kSystemZoneLifetimeMs) {
        keptSystemZone = QTimeZone::systemTimeZone();
        systemZoneAge.start();
    }
    return keptSystemZone;
}

void Clock::setFixedNow(std::optional<QDateTime> instant) {
    QMutexLocker lock(&clockMutex);
    fixedNow = std::move(instant);
}

void Clock::setLocalTimeZone(std::optional<QTimeZone> zone) {
    QMutexLocker lock(&clockMutex);
    fixedZone = std::move(zone);
    systemZoneAge.invalidate(); // the system's zone is asked afresh next time
}
