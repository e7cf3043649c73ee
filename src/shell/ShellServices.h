#pragma once

#include <functional>

// The windows and services that start-up, activation and the launch notices call but that later work
// builds. Each starts as a stand-in; the work that builds the real one sets it here before start-up.
struct ShellServices {
    // The unlock window, shown at launch when a password is set. It calls `finished` with true after the
    // right password and with false when the person cancelled or closed it (the application then quits).
    // Stand-in: unlocked at once.
    std::function<void(std::function<void(bool unlocked)> finished)> showUnlockWindow;
    // The usage report to the maker's server. Stand-in: nothing is sent.
    std::function<void()> sendUsageReport;
    // The review plead window of the launch notices. Stand-in: nothing is shown.
    std::function<void()> showReviewPlead;
    // The bank fetch that follows the merge when the application becomes active. Stand-in: none.
    std::function<void()> fetchFromBank;

    static ShellServices& shared();
    // Puts every stand-in back.
    static void reset();
};
