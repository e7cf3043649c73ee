#include "model/ApplicationPassword.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeyringPasswordStore.h"
#include "platform/keychain/PasswordHash.h"

#include <QUuid>
#include <QtDebug>

const QString ApplicationPassword::passwordIdentifierKey = QStringLiteral("DLPasswordIdentifier");
const QString ApplicationPassword::defaultBundleIdentifier = QStringLiteral("org.tovalinder.Ducatel");
const QString ApplicationPassword::errorDomain = QStringLiteral("DLPasswordErrorDomain");

namespace {

struct Settings {
    std::shared_ptr<PasswordStore> store;
    QString bundleIdentifier = ApplicationPassword::defaultBundleIdentifier;
    int iterations = PasswordHash::defaultIterations;
};

Settings& settings() {
    static Settings instance;
    return instance;
}

// `verb` is what was asked of the keyring: "store" or "remove".
Error errorFor(const PasswordStore::Result& result, const QString& verb) {
    if (result.status == PasswordStore::Status::Unavailable)
        return Error::make(ApplicationPassword::errorDomain, ApplicationPassword::KeyringUnavailable,
                           QStringLiteral("The password feature is unavailable because no keyring can be "
                                          "reached. (%1)")
                               .arg(result.message));
    return Error::make(
        ApplicationPassword::errorDomain, ApplicationPassword::KeyringFailed,
        QStringLiteral("An internal error has occurred: the keyring could not %1 the password. (%2)")
            .arg(verb, result.message));
}

} // namespace

void ApplicationPassword::setStore(std::shared_ptr<PasswordStore> store) {
    settings().store = std::move(store);
}

PasswordStore& ApplicationPassword::store() {
    if (!settings().store)
        settings().store = std::make_shared<KeyringPasswordStore>();
    return *settings().store;
}

void ApplicationPassword::setBundleIdentifier(const QString& identifier) {
    settings().bundleIdentifier = identifier;
}

QString ApplicationPassword::serviceName() {
    return settings().bundleIdentifier + QStringLiteral(".password");
}

QString ApplicationPassword::passwordIdentifier() {
    UserDefaults& defaults = UserDefaults::standard();
    QString identifier = defaults.stringForKey(passwordIdentifierKey);
    if (identifier.isEmpty()) {
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setObject(identifier, passwordIdentifierKey);
        defaults.synchronize();
    }
    return identifier;
}

void ApplicationPassword::setHashIterations(int iterations) {
    settings().iterations = iterations;
}

ApplicationPassword::State ApplicationPassword::state(QString* problem) {
    PasswordStore::Result result = store().read(serviceName(), passwordIdentifier());
    switch (result.status) {
    case PasswordStore::Status::Ok:
        return State::Set;
    case PasswordStore::Status::NotFound:
        return State::None;
    default:
        if (problem)
            *problem = result.message;
        return State::Unavailable;
    }
}

bool ApplicationPassword::passwordMatches(const QString& text) {
    PasswordStore::Result result = store().read(serviceName(), passwordIdentifier());
    if (!result.ok())
        return false;
    if (!PasswordHash::isWellFormed(result.secret)) {
        qWarning("WARNING: the stored application password is not a password hash; it matches nothing");
        return false;
    }
    return PasswordHash::matches(result.secret, text);
}

std::optional<Error> ApplicationPassword::setPassword(const QString& text) {
    PasswordStore::Result result =
        store().write(serviceName(), passwordIdentifier(), PasswordHash::make(text, settings().iterations));
    if (result.ok())
        return std::nullopt;
    return errorFor(result, QStringLiteral("store"));
}

std::optional<Error> ApplicationPassword::removePassword() {
    PasswordStore::Result result = store().remove(serviceName(), passwordIdentifier());
    if (result.ok())
        return std::nullopt;
    return errorFor(result, QStringLiteral("remove"));
}
