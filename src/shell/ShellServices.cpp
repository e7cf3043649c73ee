#include "shell/ShellServices.h"

namespace {
ShellServices standIns() {
    ShellServices services;
    services.showUnlockWindow = [](std::function<void(bool)> finished) { finished(true); };
    services.sendUsageReport = [] {};
    services.showReviewPlead = [] {};
    services.fetchFromBank = [] {};
    return services;
}
} // namespace

ShellServices& ShellServices::shared() {
    static ShellServices services = standIns();
    return services;
}

void ShellServices::reset() {
    shared() = standIns();
}
