#pragma once

#include <QByteArray>
#include <QString>

// A salted PBKDF2 (HMAC-SHA-256) hash of a password, in the one-line form kept in the keyring:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>"
// The password text itself is never stored. The iteration count travels with the hash, so stronger
// settings later still verify hashes made earlier.
class PasswordHash {
public:
    static constexpr int defaultIterations = 200000;
    static constexpr int saltBytes = 16;
    static constexpr int keyBytes = 32;

    // A new record with a fresh random salt from the system's secure source.
    static QString make(const QString& password, int iterations = defaultIterations);
    // The same with a given salt, for reproducible records.
    static QString makeWithSalt(const QString& password, const QByteArray& salt, int iterations);

    // YES only when the record is well formed and the password derives the same key, compared in
    // constant time. The text is taken character for character: no trimming, case counts.
    static bool matches(const QString& record, const QString& password);
    static bool isWellFormed(const QString& record);
};
