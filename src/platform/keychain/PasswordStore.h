#pragma once

#include <QString>

// A store of generic passwords, each one text filed under a service and an account, as the system
// keyring keeps them. The application keeps only hashes of passwords in it (see PasswordHash).
class PasswordStore {
public:
    enum class Status {
        Ok,
        NotFound,    // reading: there is no item for the service and account
        Unavailable, // no keyring can be reached (no Secret Service, locked and refused, no session bus)
        Failed,      // the keyring answered with an error
    };
    struct Result {
        Status status = Status::Ok;
        QString secret;  // what a successful read found
        QString message; // the keyring's own explanation of a failure
        bool ok() const { return status == Status::Ok; }
    };

    virtual ~PasswordStore() = default;
    virtual Result read(const QString& service, const QString& account) = 0;
    // Creates the item or replaces its secret.
    virtual Result write(const QString& service, const QString& account, const QString& secret) = 0;
    // Removing an item that does not exist succeeds: afterwards there is none either way.
    virtual Result remove(const QString& service, const QString& account) = 0;
};
