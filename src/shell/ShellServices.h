#pragma once

#include <functional>

// The windows and services that start-up, activation and the launch notices call, kept apart so that
// tests can put their own in place. Each starts as the application's own; a stand-in remains where that
// is not built yet.
struct ShellServices {
    // The unlock window, shown at launch when a password is set. It calls `finished` with true after the
    // right password and with false when the person cancelled or closed it (the application then quits).
    // The application's own: PasswordWindowController.
    std::function<void(std::function<void(bool unlocked)> finished)> showUnlockWindow;
    // The usage report to the maker's server (Tracker); nothing is sent while no server is set.
    std::function<void()> sendUsageReport;
    // The review plead window of the launch notices (ReviewPleadController).
    std::function<void()> showReviewPlead;
    // The onboarding window of the launch notices, unless the person asked not to see it again
    // (OnboardWindowController).
    std::function<void()> showOnboardWindow;
    // The bank fetch that follows the merge when the application becomes active. Stand-in: none.
    std::function<void()> fetchFromBank;

    static ShellServices& shared();
    // Puts the application's own back.
    static void reset();
};
