#pragma once

#include <cstdint>

// Repetition helpers: the action runs `count` times, not at all when the count is zero or negative.

template <typename Action> void times_dl(int32_t count, Action action) {
    for (int32_t call = 0; call < count; ++call)
        action();
}

// The action gets the number of the call, counting from 0.
template <typename Action> void timesWithCount_dl(int32_t count, Action action) {
    for (int32_t call = 0; call < count; ++call)
        action(call);
}
