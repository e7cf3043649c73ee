/*
 * Fills a table of callbacks with the application's own and keeps it as one shared, changeable
 * object.
 */
#include "shell/ShellServices.h"

#include "shell/cloud/Tracker.h"
#include "shell/lock/PasswordWindowController.h"
#include "shell/prompts/OnboardWindowController.h"
#include "shell/prompts/ReviewPleadController.h"

namespace {
ShellServices standard() {
    ShellServices services;
    services.showUnlockWindow = &PasswordWindowController::showAtLaunch;
    services.sendUsageReport = [] { Tracker::shared().logToDucatelCloud(); };
    services.showReviewPlead = &ReviewPleadController::showPlead;
    services.showOnboardWindow = &OnboardWindowController::showAtLaunch;
    // An empty function, not an unset one: calling an unset std::function throws.
    services.fetchFromBank = [] {};
    return services;
}
} // namespace

ShellServices& ShellServices::shared() {
    static ShellServices services = standard();
    return services;
}

void ShellServices::reset() {
    // Assigns into the same object, so references already taken from shared() stay valid.
    shared() = standard();
}
