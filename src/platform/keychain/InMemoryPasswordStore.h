#pragma once

#include "platform/keychain/PasswordStore.h"

#include <QHash>
#include <QPair>

#include <mutex>
#include <optional>

// A password store held in memory, for tests: it behaves as the keyring does, and can be told to be
// unreachable or to refuse writes, as a keyring can. It may be read on one thread while set on another,
// as the keyring is read at launch.
class InMemoryPasswordStore : public PasswordStore {
public:
    Result read(const QString& service, const QString& account) override;
    Result write(const QString& service, const QString& account, const QString& secret) override;
    Result remove(const QString& service, const QString& account) override;

    void setAvailable(bool available) {
        const std::lock_guard lock(mutex_);
        available_ = available;
    }
    void setRefusesWrites(bool refuses) {
        const std::lock_guard lock(mutex_);
        refusesWrites_ = refuses;
    }
    // Reads answer `status` whatever is stored, as a real keyring can: NotFound is what a locked keyring
    // whose unlock prompt was dismissed answers, Failed an error, Unavailable no keyring at all. None
    // restores the stored answer.
    void setReadAnswer(std::optional<Status> status) {
        const std::lock_guard lock(mutex_);
        readAnswer_ = status;
    }
    int reads() const {
        const std::lock_guard lock(mutex_);
        return reads_;
    }
    // What is stored, as the keyring would show it to anyone who looks.
    QHash<QPair<QString, QString>, QString> items() const {
        const std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    QHash<QPair<QString, QString>, QString> items_;
    bool available_ = true;
    bool refusesWrites_ = false;
    std::optional<Status> readAnswer_;
    int reads_ = 0;
};
