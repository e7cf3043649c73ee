#include "support/SeamGuard.h"

#include "model/ApplicationPassword.h"
#include "model/CurrencyListDownloader.h"
#include "model/General.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserLocale.h"
#include "platform/keychain/PasswordHash.h"
#include "platform/keychain/PasswordStore.h"
#include "platform/net/HttpTransport.h"
#include "platform/ui/DesktopColorScheme.h"
#include "platform/ui/PrintDialogs.h"
#include "shell/AppController.h"
#include "shell/ShellServices.h"
#include "shell/WelcomeController.h"
#include "shell/cloud/CloudAPI.h"
#include "transactions/TransactionListServices.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimeZone>

#include <ctime>

namespace test {

namespace {
const SeamGuard* living = nullptr;

// The palette of a widget application as the first guard found it: what a test that changes it gives back.
std::optional<QPalette>& startingPalette() {
    static std::optional<QPalette> palette;
    return palette;
}
bool isWidgetApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void setProcessTimeZone(const std::optional<QByteArray>& ianaName) {
    if (ianaName)
        qputenv("TZ", *ianaName);
    else
        qunsetenv("TZ");
    tzset();
}
} // namespace

SeamGuard::SeamGuard()
    : processTimeZone_(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt),
      standardPathsTestMode_(QStandardPaths::isTestModeEnabled()) {
    DL_ASSERT(living == nullptr, "a second seam guard while one lives");
    DL_ASSERT(folder_.isValid(), "the seam guard's temporary folder could not be made");
    living = this;
    if (isWidgetApplication() && !startingPalette())
        startingPalette() = QApplication::palette();
    useDefaultsFile(filePath(QStringLiteral("defaults.ini")));
    setApplicationFolder(filePath(QStringLiteral("app")));
}

SeamGuard::~SeamGuard() {
    resetEverySeam();
    setProcessTimeZone(processTimeZone_);
    QStandardPaths::setTestModeEnabled(standardPathsTestMode_);
    living = nullptr;
}

QString SeamGuard::folderPath() const {
    return folder_.path();
}

QString SeamGuard::filePath(const QString& name) const {
    return folder_.filePath(name);
}

void SeamGuard::setNow(const QDateTime& instant) {
    Clock::setFixedNow(instant);
}

void SeamGuard::setTimeZone(const QByteArray& ianaName) {
    const QTimeZone zone(ianaName);
    DL_ASSERT(zone.isValid(), "the test machine lacks this time zone");
    setProcessTimeZone(ianaName);
    Clock::setLocalTimeZone(zone);
}

void SeamGuard::setLocale(const QString& icuIdentifier) {
    UserLocale::setCurrentIdentifier(icuIdentifier);
}

void SeamGuard::setQtLocale(const QLocale& locale) {
    QLocale::setDefault(locale);
}

void SeamGuard::setPalette(const QPalette& palette) {
    DL_ASSERT(isWidgetApplication(), "a palette without a widget application");
    QApplication::setPalette(palette);
}

void SeamGuard::useDefaultsFile(const QString& path) {
    defaultsFile_ = path;
    UserDefaults::useFileForTesting(path);
}

void SeamGuard::setMainContext(ObjectContext* context) {
    ObjectContext::setMainContext(context);
}

void SeamGuard::setApplicationFolder(const QString& path) {
    applicationFolder_ = path;
    CoreDataController::setApplicationSupportFolderPathForTesting(path);
}

void SeamGuard::setStoreHooks(CoreDataController::Hooks hooks) {
    CoreDataController::setHooks(std::move(hooks));
}

void SeamGuard::silenceStore() {
    setStoreHooks({[](const CoreDataController::Alert&) {}, [](int) {}, [] {}});
}

void SeamGuard::setRepairHooks(RecordRepair::Hooks hooks) {
    RecordRepair::setHooks(std::move(hooks));
}

void SeamGuard::setPasswordStore(std::shared_ptr<PasswordStore> store) {
    ApplicationPassword::setStore(std::move(store));
}

void SeamGuard::setPasswordHashIterations(int iterations) {
    ApplicationPassword::setHashIterations(iterations);
}

void SeamGuard::setCurrencyListTransport(std::shared_ptr<HttpTransport> transport) {
    CurrencyListDownloader::setTransport(std::move(transport));
}

void SeamGuard::setCurrencyListTimeout(std::chrono::milliseconds timeout) {
    CurrencyListDownloader::setTimeout(timeout);
}

void SeamGuard::setHomeCurrencyCodeProvider(std::function<QString()> provider) {
    General::setHomeCurrencyCodeProvider(std::move(provider));
}

void SeamGuard::setAnalytics(Analytics* sink) {
    Analytics::setShared(sink);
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

void SeamGuard::setDesktopBus(const QDBusConnection& bus) {
    DesktopColorScheme::setDesktopBusForTesting(bus);
}

void SeamGuard::useSessionBus() {
    DesktopColorScheme::setDesktopBusForTesting(std::nullopt);
}

void SeamGuard::setCloudProbeTimeLimit(int milliseconds) {
    WelcomeController::setCloudProbeTimeLimitForTesting(milliseconds);
}

void SeamGuard::resetEverySeam() {
    Clock::setFixedNow(std::nullopt);
    Clock::setLocalTimeZone(std::nullopt);
    UserLocale::setCurrentIdentifier(std::nullopt);
    QLocale::setDefault(QLocale::system());
    if (startingPalette() && isWidgetApplication())
        QApplication::setPalette(*startingPalette());
    UserDefaults::useFileForTesting(QString());
    ObjectContext::setMainContext(nullptr);
    CoreDataController::setApplicationSupportFolderPathForTesting(QString());
    CoreDataController::setHooks({});
    RecordRepair::setHooks(RecordRepair::defaultHooks());
    ApplicationPassword::setStore(nullptr);
    ApplicationPassword::setBundleIdentifier(ApplicationPassword::defaultBundleIdentifier);
    ApplicationPassword::setHashIterations(PasswordHash::defaultIterations);
    CurrencyListDownloader::setTransport(nullptr);
    CurrencyListDownloader::setTimeout(CurrencyListDownloader::defaultTimeout);
    General::setHomeCurrencyCodeProvider(nullptr);
    Analytics::setShared(nullptr);
    AnalyticsClient::shared().start({});
    ServiceSettings::setTokenStore(nullptr);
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

} // namespace test
