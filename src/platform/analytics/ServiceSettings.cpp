/*
 * Reads service addresses from the user defaults and service tokens from a password store, which
 * is the keyring unless setTokenStore() has put another in its place.
 */
#include "platform/analytics/ServiceSettings.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeyringPasswordStore.h"

const QString ServiceSettings::serverAddressKey = QStringLiteral("DLMakerWebServerAddress");
const QString ServiceSettings::analyticsAddressKey = QStringLiteral("TLAnalyticsAddress");
const QString ServiceSettings::eventLogAddressKey = QStringLiteral("TLEventLogAddress");
const QString ServiceSettings::eventLogEmailTagKey = QStringLiteral("TLEventLogEmailTag");
const QString ServiceSettings::analyticsTokenName = QStringLiteral("analytics-project");
const QString ServiceSettings::eventLogTokenName = QStringLiteral("event-log");

namespace {
std::shared_ptr<PasswordStore>& tokenStore() {
    static std::shared_ptr<PasswordStore> store;
    return store;
}
PasswordStore& store() {
    // Made on first use, so with a store set before the first token read the keyring one is not
    // created; setting null brings it back at the next read.
    if (!tokenStore())
        tokenStore() = std::make_shared<KeyringPasswordStore>(std::chrono::seconds(10));
    return *tokenStore();
}
} // namespace

QString ServiceSettings::tokenService() {
    return QStringLiteral("org.tovalinder.Ducatel.service-tokens");
}

QString ServiceSettings::address(const QString& key) {
    QString address = UserDefaults::standard().stringForKey(key).trimmed();
    // Removes every trailing slash: "host/api//" becomes "host/api".
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// A failed read gives the same empty string as a blank token, so callers see both as no token.
QString ServiceSettings::token(const QString& name) {
    const PasswordStore::Result result = store().read(tokenService(), name);
    return result.ok() ? result.secret.trimmed() : QString();
}

void ServiceSettings::setTokenStore(std::shared_ptr<PasswordStore> store) {
    tokenStore() = std::move(store);
}
