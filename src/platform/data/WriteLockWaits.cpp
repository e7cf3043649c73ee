/*
 * Keeps a count of waiting connections and the time of the latest try, both atomic, so that lock
 * takers can poll them without a mutex.
 */
#include "platform/data/WriteLockWaits.h"

#include <chrono>
#include <thread>

namespace {
// A busy handler tries every millisecond: one silent for this long is not waiting any more.
constexpr int64_t kSilenceNs = 50'000'000;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

bool WriteLockWaits::someoneWaits() const {
    return waiting_.load() > 0 && nowNs() - lastTryNs_.load() < kSilenceNs;
}

void WriteLockWaits::letWaitingWritersGo(int atMostMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(atMostMs);
    while (someoneWaits() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WriteLockWaits::beginWaiting() {
    // The time is stamped before the count rises; otherwise a reader could see the new waiter with
    // an old stamp and overlook it.
    stillWaiting();
    ++waiting_;
}

void WriteLockWaits::stillWaiting() {
    lastTryNs_.store(nowNs());
}

void WriteLockWaits::endWaiting() {
    --waiting_;
}
