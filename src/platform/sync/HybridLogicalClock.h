#pragma once

#include "platform/sync/SyncStamp.h"

#include <QMutex>

// A hybrid logical clock: readings follow the wall clock (through Clock, so tests can set it) but never go
// backwards and never repeat, and a reading observed in another computer's file pushes this clock past
// it, so a change made after seeing another one always carries a later reading. Thread-safe: saves on
// the main thread and merges on the engine's thread share one clock.
class HybridLogicalClock {
public:
    explicit HybridLogicalClock(HlcTime last = {});

    HlcTime tick();                      // a new reading for a local change
    void observe(const HlcTime& remote); // a reading seen in another computer's change
    HlcTime last() const;

private:
    static int64_t physicalNow();
    mutable QMutex mutex_;
    HlcTime last_;
};
