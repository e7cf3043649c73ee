/*
 * Answers keyring calls from a hash keyed by service and account, with one mutex guarding the
 * hash, the switches and the read counter. Each call looks at availability first, then at its own
 * switch, and only then touches the hash. Items therefore outlast a spell of unavailability.
 */
#include "platform/keychain/InMemoryPasswordStore.h"

namespace {
PasswordStore::Result unavailable() {
    return {PasswordStore::Status::Unavailable, {}, QStringLiteral("No keyring is available.")};
}
} // namespace

PasswordStore::Result InMemoryPasswordStore::read(const QString& service, const QString& account) {
    const std::lock_guard lock(mutex_);
    // Counted before any check, so reads that end in a failure count too.
    ++reads_;
    if (!available_ || readAnswer_ == Status::Unavailable)
        return unavailable();
    if (readAnswer_ == Status::Failed)
        return {Status::Failed, {}, QStringLiteral("The keyring answered with an error.")};
    if (readAnswer_ == Status::NotFound)
        return {Status::NotFound, {}, QStringLiteral("The item was not found.")};
    // Reached with no preset answer or with a preset Ok, so even Ok gives NotFound for an item
    // never stored.
    auto found = items_.constFind({service, account});
    if (found == items_.constEnd())
        return {Status::NotFound, {}, QStringLiteral("The item was not found.")};
    return {Status::Ok, *found, {}};
}

PasswordStore::Result InMemoryPasswordStore::write(const QString& service, const QString& account,
                                                   const QString& secret) {
    const std::lock_guard lock(mutex_);
    if (!available_)
        return unavailable();
    if (refusesWrites_)
        return {Status::Failed, {}, QStringLiteral("The keyring refused to store the item.")};
    items_.insert({service, account}, secret);
    return {};
}

PasswordStore::Result InMemoryPasswordStore::remove(const QString& service, const QString& account) {
    const std::lock_guard lock(mutex_);
    if (!available_)
        return unavailable();
    if (refusesWrites_)
        return {Status::Failed, {}, QStringLiteral("The keyring refused to delete the item.")};
    // Removing an absent key changes nothing, and the default Result below is Ok either way, as
    // the interface requires.
    items_.remove({service, account});
    return {};
}
