// The seam guard's part for the interface: its setters of the interface's seams, and what it puts back
// when a guard ends. Registered with the guard as this support library loads.
#include "support/SeamGuard.h"

#include "platform/foundation/Assert.h"
#include "shell/AppController.h"
#include "shell/ShellServices.h"
#include "shell/WelcomeController.h"
#include "shell/cloud/CloudAPI.h"
#include "transactions/TransactionListServices.h"
#include "widgets/DesktopColorScheme.h"
#include "widgets/PrintDialogs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPalette>

namespace test {

namespace {
// The palette of a widget application as the first guard found it: what a test that changes it gives back.
std::optional<QPalette>& startingPalette() {
    static std::optional<QPalette> palette;
    return palette;
}
bool isWidgetApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void noteStartingPalette() {
    if (isWidgetApplication() && !startingPalette())
        startingPalette() = QApplication::palette();
}

void resetInterfaceSeams() {
    if (startingPalette() && isWidgetApplication())
        QApplication::setPalette(*startingPalette());
    CloudAPI::setTimeout(CloudAPI::defaultTimeout);
    Alerts::setAnswererForTesting(nullptr);
    // The desktop the tests run on never decides their appearance.
    DesktopColorScheme::setDesktopBusForTesting(QDBusConnection(QStringLiteral("tovalinder-no-desktop-bus")));
    FileDialogs::setAnswererForTesting(nullptr);
    PrintDialogs::setAnswererForTesting(nullptr);
    Workspace::setAnswererForTesting({});
    AppController::setProcessExitForTesting(nullptr);
    WelcomeController::setCloudProbeTimeLimitForTesting(0);
    ShellServices::reset();
    TransactionListServices::reset();
}

[[maybe_unused]] const bool registered = [] {
    SeamGuard::registerLayerSeams({noteStartingPalette, resetInterfaceSeams});
    return true;
}();
} // namespace

void SeamGuard::setPalette(const QPalette& palette) {
    DL_ASSERT(isWidgetApplication(), "a palette without a widget application");
    QApplication::setPalette(palette);
}

void SeamGuard::setDesktopBus(const QDBusConnection& bus) {
    DesktopColorScheme::setDesktopBusForTesting(bus);
}

void SeamGuard::useSessionBus() {
    DesktopColorScheme::setDesktopBusForTesting(std::nullopt);
}

void SeamGuard::setAlertAnswerer(std::function<int(const AlertRequest&)> answerer) {
    Alerts::setAnswererForTesting(std::move(answerer));
}

void SeamGuard::setFileDialogAnswerer(std::function<QString(const FileDialogRequest&)> answerer) {
    FileDialogs::setAnswererForTesting(std::move(answerer));
}

void SeamGuard::setPrintDialogAnswerer(std::function<bool(QPrinter&)> answerer) {
    PrintDialogs::setAnswererForTesting(std::move(answerer));
}

void SeamGuard::setWorkspaceAnswerer(Workspace::Answerer answerer) {
    Workspace::setAnswererForTesting(std::move(answerer));
}

void SeamGuard::setProcessExit(std::function<void(int status)> exit) {
    AppController::setProcessExitForTesting(std::move(exit));
}

void SeamGuard::setCloudProbeTimeLimit(int milliseconds) {
    WelcomeController::setCloudProbeTimeLimitForTesting(milliseconds);
}

} // namespace test
