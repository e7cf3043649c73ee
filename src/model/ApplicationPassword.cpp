/*
 * Keeps the hash of the launch password in a PasswordStore and, beside it, a yes-or-no record in
 * the user defaults that a password is set. A read result goes through readingOf(), which turns it
 * into a state and raises the record when an item is found; state(), check() and isLockExpected()
 * all build on that. Writing and removing change the store first and the record only after
 * success, so a failed call leaves the record as it was. The store and the iteration count are
 * shared by the whole process through settings().
 */
#include "model/ApplicationPassword.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeyringPasswordStore.h"
#include "platform/keychain/PasswordHash.h"

#include <QUuid>
#include <QtDebug>

const QString ApplicationPassword::passwordIdentifierKey = QStringLiteral("DLPasswordIdentifier");
const QString ApplicationPassword::bundleIdentifier = QStringLiteral("org.tovalinder.Ducatel");
const QString ApplicationPassword::passwordIsSetKey = QStringLiteral("DLPasswordIsSet");
const QString ApplicationPassword::errorDomain = QStringLiteral("DLPasswordErrorDomain");

namespace {

// An empty store means none was chosen yet; store() fills it on first use.
struct Settings {
    std::shared_ptr<PasswordStore> store;
    int iterations = PasswordHash::defaultIterations;
};

Settings& settings() {
    static Settings instance;
    return instance;
}

// `verb` is what was asked of the keyring: "store" or "remove".
Error errorFor(const PasswordStore::Result& result, const QString& verb) {
    // An unreachable keyring gets its own code so that callers can tell it from a refusal.
    // Whatever else went wrong ends as KeyringFailed, with the verb worked into the text.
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
    // Each successful read comes through here, so an unchanged value returns before anything is
    // written out.
    if (defaults.boolForKey(ApplicationPassword::passwordIsSetKey) == isSet)
        return;
    defaults.setObject(isSet, ApplicationPassword::passwordIsSetKey);
    defaults.synchronize();
}

// The hash is filled only when the state is Set.
struct Reading {
    ApplicationPassword::State state = ApplicationPassword::State::None;
    QString hash;
};

// The keyring's answer as the lock must take it. Secret Service backends answer a read of a locked
// collection whose unlock prompt was dismissed with "no such item", exactly as when there is none; so
// once a password is known to be set, "no such item" means the keyring would not say, and the record
// that a password is set stays until removePassword() clears it.
Reading readingOf(const PasswordStore::Result& result, QString* problem) {
    using State = ApplicationPassword::State;
    switch (result.status) {
    case PasswordStore::Status::Ok:
        // An item that was found proves a password is set, so the record is raised even if it was
        // false. From then on NotFound reads as Unavailable.
        recordPasswordIsSet(true);
        return {State::Set, result.secret};
    case PasswordStore::Status::NotFound:
        if (!UserDefaults::standard().boolForKey(ApplicationPassword::passwordIsSetKey))
            return {State::None, {}};
        // isLockExpected() passes no `problem`, so the pointer is tested before it is written.
        if (problem)
            *problem = QStringLiteral("The keyring did not hand over the password; it may be locked, or "
                                      "its unlock was cancelled.");
        return {State::Unavailable, {}};
    // The record stays untouched here, because lockExpectedFrom() falls back on it when the
    // keyring gives no usable answer.
    default:
        if (problem)
            *problem = result.message;
        return {State::Unavailable, {}};
    }
}

Reading readPassword(QString* problem) {
    return readingOf(ApplicationPassword::store().read(ApplicationPassword::serviceName(),
                                                       ApplicationPassword::passwordIdentifier()),
                     problem);
}

bool lockExpectedFrom(const Reading& reading) {
    switch (reading.state) {
    case ApplicationPassword::State::Set:
        return true;
    case ApplicationPassword::State::None:
        return false;
    case ApplicationPassword::State::Unavailable:
        break;
    }
    // Without an answer the record decides: true locks at start-up, false does not.
    return UserDefaults::standard().boolForKey(ApplicationPassword::passwordIsSetKey);
}

} // namespace

void ApplicationPassword::setStore(std::shared_ptr<PasswordStore> store) {
    settings().store = std::move(store);
}

PasswordStore& ApplicationPassword::store() {
    // Made on demand, so a store set beforehand keeps the keyring store from being created at all.
    if (!settings().store)
        settings().store = std::make_shared<KeyringPasswordStore>();
    return *settings().store;
}

QString ApplicationPassword::serviceName() {
    return bundleIdentifier + QStringLiteral(".password");
}

QString ApplicationPassword::passwordIdentifier() {
    UserDefaults& defaults = UserDefaults::standard();
    QString identifier = defaults.stringForKey(passwordIdentifierKey);
    if (identifier.isEmpty()) {
        // The item is filed under this identifier, so it is written out at once: with a different
        // one, a later read would look for another item.
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setObject(identifier, passwordIdentifierKey);
        defaults.synchronize();
    }
    return identifier;
}

// Only setPassword() uses the count. check() hands matches() the stored hash and the text alone.
void ApplicationPassword::setHashIterations(int iterations) {
    settings().iterations = iterations;
}

ApplicationPassword::State ApplicationPassword::state(QString* problem) {
    return readPassword(problem).state;
}

ApplicationPassword::LockQuestion ApplicationPassword::lockQuestion() {
    store(); // made here, on the main thread
    // The shared pointer is copied, so the store outlives a setStore() call made while the read is
    // still running.
    return {settings().store, serviceName(), passwordIdentifier()};
}

// May write the record through readingOf(), which is why the answer has to come back to the main
// thread.
bool ApplicationPassword::isLockExpected(const PasswordStore::Result& answer) {
    return lockExpectedFrom(readingOf(answer, nullptr));
}

bool ApplicationPassword::wasSetAtLastAnswer() {
    return UserDefaults::standard().boolForKey(passwordIsSetKey);
}

ApplicationPassword::Verdict ApplicationPassword::check(const QString& text, QString* problem) {
    const Reading reading = readPassword(problem);
    if (reading.state == State::Unavailable)
        return Verdict::Unreachable;
    if (reading.state == State::None)
        return Verdict::DoesNotMatch;
    // Tested before matches(), so a damaged item refuses every text and is reported in the log,
    // not as an unreachable keyring.
    if (!PasswordHash::isWellFormed(reading.hash)) {
        qWarning("WARNING: the stored application password is not a password hash; it matches nothing");
        return Verdict::DoesNotMatch;
    }
    return PasswordHash::matches(reading.hash, text) ? Verdict::Matches : Verdict::DoesNotMatch;
}

std::optional<Error> ApplicationPassword::setPassword(const QString& text) {
    PasswordStore::Result result =
        store().write(serviceName(), passwordIdentifier(), PasswordHash::make(text, settings().iterations));
    // The record follows a confirmed write only; raised earlier, it would claim a password the
    // store may not hold.
    if (result.ok()) {
        recordPasswordIsSet(true);
        return std::nullopt;
    }
    return errorFor(result, QStringLiteral("store"));
}

std::optional<Error> ApplicationPassword::removePassword() {
    PasswordStore::Result result = store().remove(serviceName(), passwordIdentifier());
    if (result.ok()) {
        // The one place that lowers the record. Until then a NotFound answer counts as
        // Unavailable, not as no password.
        recordPasswordIsSet(false);
        return std::nullopt;
    }
    return errorFor(result, QStringLiteral("remove"));
}
