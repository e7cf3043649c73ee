#include "platform/foundation/Clock.h"

#include <QMutex>

namespace {
QMutex clockMutex;
std::optional<QDateTime> fixedNow;
std::optional<QTimeZone> fixedZone;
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
    return QTimeZone::systemTimeZone();
}

void Clock::setFixedNow(std::optional<QDateTime> instant) {
    QMutexLocker lock(&clockMutex);
    fixedNow = std::move(instant);
}

void Clock::setLocalTimeZone(std::optional<QTimeZone> zone) {
    QMutexLocker lock(&clockMutex);
    fixedZone = std::move(zone);
}
