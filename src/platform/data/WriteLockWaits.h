#pragma once

#include <atomic>
#include <cstdint>

// Which connections of one store wait for SQLite's write lock, as far as work that takes the lock again
// and again (a sync apply in parts) needs to know: it lets a waiting save go first instead of pausing
// on a guess. Every connection of the store waits through its busy handler in steps of a millisecond
// (SqlConnection::waitForWriteLock), so that a lock given up is taken within one, and tells each wait
// here. Shared by the store's connections on every thread.
class WriteLockWaits {
public:
    // A connection waits for the lock right now. (One that stopped telling for a while, its wait ended
    // where nothing told it so, is not counted.)
    bool someoneWaits() const;
    // Returns once no connection waits any more (the waiting ones took the lock), or after `atMostMs`.
    // Call it without holding the write lock.
    void letWaitingWritersGo(int atMostMs) const;

    // A connection's busy handler: a wait begins, goes on (at each try), ends.
    void beginWaiting();
    void stillWaiting();
    void endWaiting();

private:
    std::atomic<int> waiting_{0};
    std::atomic<int64_t> lastTryNs_{0};
};
