#pragma once

#include "platform/keychain/PasswordStore.h"

#include <chrono>

// The user's system keyring (the Secret Service: GNOME Keyring, KWallet) through qtkeychain.
// Never falls back to a file: without a keyring every operation answers Unavailable.
// Each call waits for the keyring's answer, running the calling thread's event loop meanwhile, and gives
// up after `timeout` (a keyring that shows an unlock prompt nobody answers counts as unavailable). Any
// thread may call: the keyring's own calls all run on one thread of the store's.
class KeyringPasswordStore : public PasswordStore {
public:
    explicit KeyringPasswordStore(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    Result read(const QString& service, const QString& account) override;
    Result write(const QString& service, const QString& account, const QString& secret) override;
    Result remove(const QString& service, const QString& account) override;

private:
    std::chrono::milliseconds timeout_;
};
