/*
 * Issues and observes clock readings under one mutex, so `last_` moves on as a single step even
 * when threads compete.
 */
#include "platform/sync/HybridLogicalClock.h"

#include "platform/foundation/Clock.h"

#include <algorithm>

HybridLogicalClock::HybridLogicalClock(HlcTime last) : last_(last) {}

int64_t HybridLogicalClock::physicalNow() {
    return std::clamp<int64_t>(Clock::now().toMSecsSinceEpoch(), 1, HlcTime::maxWall - 1);
}

HlcTime HybridLogicalClock::tick() {
    QMutexLocker lock(&mutex_);
    const int64_t now = physicalNow();
    // From {1000, 4}, a wall clock at 1001 gives {1001, 0}; one still at 1000, or set back to 990,
    // gives {1000, 5}.
    if (now > last_.wall) {
        last_ = {now, 0};
    } else if (last_.counter < HlcTime::maxCounter) {
        ++last_.counter;
    } else {
        // The counter is exhausted within one millisecond: borrow the next millisecond.
        last_ = {std::min(last_.wall + 1, HlcTime::maxWall - 1), 0};
    }
    return last_;
}

void HybridLogicalClock::observe(const HlcTime& remote) {
    QMutexLocker lock(&mutex_);
    if (!remote.isValid() || remote <= last_)
        return;
    last_ = remote;
}

HlcTime HybridLogicalClock::last() const {
    QMutexLocker lock(&mutex_);
    return last_;
}
