/*
 * Holds the core's process-wide settings for the length of one test. The constructor saves what
 * only the process itself knows, lets the registered layers note their own state, then points the
 * defaults and the application's folder into a temporary folder. The setters pass their values on
 * to the classes concerned and don't remember the previous ones. The destructor therefore doesn't
 * undo single changes: it sets every seam to a fixed default, which also covers changes made
 * without the guard.
 */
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

#include <QStandardPaths>
#include <QTimeZone>

#include <ctime>

namespace test {

namespace {
// The guard now alive, or null between guards; it serves only to catch a second one.
const SeamGuard* living = nullptr;

// An unset TZ is kept apart from an empty one, so nullopt removes the variable.
void setProcessTimeZone(const std::optional<QByteArray>& ianaName) {
    if (ianaName)
        qputenv("TZ", *ianaName);
    else
        qunsetenv("TZ");
    // Makes the C library read TZ again; changing the variable alone need not alter its local
    // time.
    tzset();
}
} // namespace

// TZ and the test mode are read in the initialisers, before anything here can change them.
SeamGuard::SeamGuard()
    : processTimeZone_(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt),
      standardPathsTestMode_(QStandardPaths::isTestModeEnabled()) {
    DL_ASSERT(living == nullptr, "a second seam guard while one lives");
    DL_ASSERT(folder_.isValid(), "the seam guard's temporary folder could not be made");
    living = this;
    // Layers are told before a test can change anything, so what they note is the state the guard
    // found. Either function of a layer may be empty.
    for (const LayerSeams& layer : layerSeams())
        if (layer.started)
            layer.started();
    useDefaultsFile(filePath(QStringLiteral("defaults.ini")));
    setApplicationFolder(filePath(QStringLiteral("app")));
}

// folder_ is destroyed only after this body, so the defaults and the application's folder already
// point elsewhere when the temporary folder is removed.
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

// The zone is checked before the process and Clock are both set to it.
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
    // Each hook is a callable that does nothing, unlike the {} with which resetEverySeam() brings
    // back the defaults.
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

// Leaves TZ and the QStandardPaths test mode alone: their old values are kept in the guard, which
// a static function can't reach, so the destructor restores them. The layers follow the core's
// seams, in the order they registered.
void SeamGuard::resetEverySeam() {
    Clock::setFixedNow(std::nullopt);
    Clock::setLocalTimeZone(std::nullopt);
    UserLocale::setCurrentIdentifier(std::nullopt);
    QLocale::setDefault(QLocale::system());
    UserDefaults::useFileForTesting(QString());
    ObjectContext::setMainContext(nullptr);
    CoreDataController::setApplicationSupportFolderPathForTesting(QString());
    CoreDataController::setHooks({});
    RecordRepair::setHooks(RecordRepair::defaultHooks());
    ApplicationPassword::setStore(nullptr);
    ApplicationPassword::setHashIterations(PasswordHash::defaultIterations);
    CurrencyListDownloader::setTransport(nullptr);
    CurrencyListDownloader::setTimeout(CurrencyListDownloader::defaultTimeout);
    General::setHomeCurrencyCodeProvider(nullptr);
    Analytics::setShared(nullptr);
    AnalyticsClient::shared().start({});
    ServiceSettings::setTokenStore(nullptr);
    for (const LayerSeams& layer : layerSeams())
        if (layer.reset)
            layer.reset();
}

// May run before main(), from the initialiser of a static in a layer's test support.
void SeamGuard::registerLayerSeams(LayerSeams seams) {
    layerSeams().push_back(std::move(seams));
}

// A static inside the function is built on first use, so a layer can register during static
// initialisation whichever source file is initialised first.
std::vector<SeamGuard::LayerSeams>& SeamGuard::layerSeams() {
    static std::vector<LayerSeams> layers;
    return layers;
}

} // namespace test
