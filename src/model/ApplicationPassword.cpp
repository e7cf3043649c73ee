#include "model/ApplicationPassword.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeyringPasswordStore.h"
#include "platform/keychain/PasswordHash.h"

#include <QUuid>
#include <QtDebug>

const QString ApplicationPassword::passwordIdentifierKey = QStringLiteral("DLPasswordIdentifier");
const QString ApplicationPassword::defaultBundleIdentifier = QStringLiteral("org.tovalinder.Ducatel");
const QString ApplicationPassword::passwordIsSetKey = QStringLiteral("DLPasswordIsSet");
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

// Only a yes or no: whether the lock is on, never anything of the password.
void recordPasswordIsSet(bool isSet) {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolForKey(ApplicationPassword::passwordIsSetKey) == isSet)
        return;
    defaults.setObject(isSet, ApplicationPassword::passwordIsSetKey);
    defaults.synchronize();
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
        recordPasswordIsSet(true);
        return State::Set;
    case PasswordStore::Status::NotFound:
        recordPasswordIsSet(false);
        return State::None;
    default:
        if (problem)
            *problem = result.message;
        return State::Unavailable;
    }
}

bool ApplicationPassword::isLockExpected() {
    switch (state()) {
    case State::Set:
        return true;
    case State::None:
        return false;
    case State::Unavailable:
        break;
    }
    return UserDefaults::standard().boolForKey(passwordIsSetKey);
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
    if (result.ok()) {
        recordPasswordIsSet(true);
        return std::nullopt;
    }
    return errorFor(result, QStringLiteral("store"));
}

std::optional<Error> ApplicationPassword::removePassword() {
    PasswordStore::Result result = store().remove(serviceName(), passwordIdentifier());
    if (result.ok()) {
        recordPasswordIsSet(false);
        return std::nullopt;
    }
    return errorFor(result, QStringLiteral("remove"));
}
