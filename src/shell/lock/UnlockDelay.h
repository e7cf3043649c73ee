#pragma once

#include <chrono>

// How long the unlock window refuses another try after a wrong password: the first two wrong passwords
// cost nothing (a typing slip), the third waits one unit, then the wait doubles with each one up to a
// minute's worth, so that guessing through the window is slow while a person who mistypes is hardly held
// up. `failures` counts the wrong passwords so far, the one just given included.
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
