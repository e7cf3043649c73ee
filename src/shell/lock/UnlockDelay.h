#pragma once

#include <chrono>

// How long the unlock window refuses another try after a wrong password: the first three wrong passwords
// cost nothing (a typing slip), then the wait doubles with each one, from one unit up to a minute's worth,
// so that guessing through the window is slow while a person who mistypes is hardly held up.
struct UnlockDelay {
    static constexpr int freeFailures = 3;
    static constexpr int maximumUnits = 60;
    static std::chrono::milliseconds afterFailures(int failures,
                                                   std::chrono::milliseconds unit = std::chrono::seconds(1)) {
        if (failures < freeFailures)
            return std::chrono::milliseconds(0);
        const int doublings = failures - freeFailures;
        const int units = doublings >= 6 ? maximumUnits : std::min(maximumUnits, 1 << doublings);
        return unit * units;
    }
};
