/*
 * Times event deliveries and remembers the slowest. notify measures a delivery made while no other
 * is under way and stores it in longest_ if it beats the record; the static functions clear or
 * copy that record through the application instance.
 */
#include "bench/support/TimedApplication.h"

#include <QEvent>
#include <QMetaEnum>

#include <ctime>

namespace bench {

namespace {

TimedApplication* timedInstance() {
    // The cast is unchecked, so the application object must exist and be a TimedApplication.
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

QString describe(const char* className, QEvent::Type type) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return QString::fromLatin1(className) + u'(' +
           (typeName ? QString::fromLatin1(typeName) : QString::number(type)) + u')';
}

double now(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

} // namespace

TimedApplication::TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TimedApplication::resetLongestEvent() {
    timedInstance()->longest_ = {};
}

TimedApplication::LongestEvent TimedApplication::longestEvent() {
    return timedInstance()->longest_;
}

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
    // A handler that sends an event comes back in here. Its time already counts in the outer
    // event: a 50 ms click that sends a 20 ms event gives one record of 50 ms.
    if (depth_ > 0) {
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        return handled;
    }
    // The receiver and the event may be gone once the event is handled.
    const char* className = receiver->metaObject()->className();
    const QEvent::Type type = event->type();
    // The monotonic clock is the one perf can stamp its samples with.
    const double began = now(CLOCK_MONOTONIC);
    const double processorBefore = now(CLOCK_THREAD_CPUTIME_ID);
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    const double seconds = now(CLOCK_MONOTONIC) - began;
    // The text is built only for a new record and after the clock is read, so it is not timed; a
    // tie keeps the earlier event.
    if (seconds > longest_.seconds)
        longest_ = {seconds, now(CLOCK_THREAD_CPUTIME_ID) - processorBefore, began,
                    describe(className, type)};
    return handled;
}

} // namespace bench
