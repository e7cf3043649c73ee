#pragma once

#include "platform/foundation/Error.h"
#include "platform/keychain/PasswordStore.h"

#include <QString>

#include <memory>
#include <optional>

// The password that locks the application at launch, kept in the system keyring as one generic-password
// item: service = the bundle identifier followed by ".password", account = a UUID kept under the user
// default "DLPasswordIdentifier". The item holds a salted PBKDF2 hash of the password (PasswordHash),
// never the text as typed; checking a typed password derives its hash and compares.
// Without a reachable keyring the feature is unavailable: state() says so, setting fails with an error,
// and nothing is ever written anywhere else. Once a password is set, only removePassword() forgets it:
// a keyring that answers "no such item" then (a locked keyring whose unlock prompt was dismissed answers
// that way) counts as one that cannot be reached, never as "no password".
class ApplicationPassword {
public:
    enum class State {
        None,        // no password is set
        Set,         // a password is set
        Unavailable, // the keyring cannot be reached or answered with an error
    };

    static const QString passwordIdentifierKey; // "DLPasswordIdentifier"
    static const QString bundleIdentifier;

    // The keyring in use; tests put an in-memory store in its place (none restores the keyring).
    static void setStore(std::shared_ptr<PasswordStore> store);
    static PasswordStore& store();
    static QString serviceName();
    // The account UUID, made and written out at once the first time it is needed, then kept for good.
    static QString passwordIdentifier();
    // Hash strength for new passwords; tests lower it to stay quick.
    static void setHashIterations(int iterations);

    // `problem`, when given, receives the keyring's explanation when the state is Unavailable.
    static State state(QString* problem = nullptr);
    static bool hasPassword() { return state() == State::Set; }
    // Whether start-up must lock: a password is set, or the keyring cannot be reached and a password was
    // set when it last answered (the user default "DLPasswordIsSet", kept in step by every answer). Asked
    // in two halves, for a read made on another thread (see LockRead): what to ask the keyring, with the
    // store to ask, is taken on the main thread, and so is its answer, which keeps the record in step.
    struct LockQuestion {
        std::shared_ptr<PasswordStore> store;
        QString service;
        QString account;
    };
    static LockQuestion lockQuestion();
    static bool isLockExpected(const PasswordStore::Result& answer);
    // The record of the last answer: a password was set when the keyring last said.
    static bool wasSetAtLastAnswer();
    static const QString passwordIsSetKey; // "DLPasswordIsSet"
    enum class Verdict { Matches, DoesNotMatch, Unreachable };
    // One read of the keyring: whether the text equals the set password character for character, or the
    // keyring could not tell (`problem` then receives why).
    static Verdict check(const QString& text, QString* problem = nullptr);
    // YES only when a password is set and the text equals it character for character.
    static bool passwordMatches(const QString& text) { return check(text) == Verdict::Matches; }
    // Creates the item or replaces its hash; an error when the keyring did not store it, in which case
    // it keeps what it held before.
    static std::optional<Error> setPassword(const QString& text);
    // Deletes the item; an error (an internal error carrying the keyring's description) when the
    // keyring refused.
    static std::optional<Error> removePassword();

    static const QString errorDomain; // "DLPasswordErrorDomain"
    enum ErrorCode { KeyringUnavailable = 1, KeyringFailed = 2 };
};
