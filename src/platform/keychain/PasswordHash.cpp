/*
 * Makes and checks one-line password records. Making derives a key from the password and a salt
 * and joins scheme, iteration count, salt and key with dollar signs. Checking goes the other way:
 * parse() takes the record apart, derive() repeats the derivation with the record's own salt and
 * count, and the two keys are compared.
 */
#include "platform/keychain/PasswordHash.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>

namespace {

// The first field of a record must equal this text, so changing it makes the records already
// stored fail to parse.
const QString scheme = QStringLiteral("pbkdf2-sha256");
// Bounds for records read back: a damaged or planted record must not make a check run for hours.
constexpr int smallestIterations = 1;
constexpr int largestIterations = 10000000;

// As parse() returns it, the count is within the bounds, the salt is not empty and the key has
// exactly keyBytes bytes.
struct ParsedRecord {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<ParsedRecord> parse(const QString& record) {
    const QStringList parts = record.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != scheme)
        return std::nullopt;
    bool isNumber = false;
    const int iterations = parts[1].toInt(&isNumber);
    // The number test catches text and values too large for int, which toInt() turns into 0.
    if (!isNumber || iterations < smallestIterations || iterations > largestIterations)
        return std::nullopt;
    auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != PasswordHash::keyBytes)
        return std::nullopt;
    return ParsedRecord{iterations, salt.decoded, key.decoded};
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              PasswordHash::keyBytes);
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes instead of stopping at the first, so the time taken
    // does not tell how many leading bytes agree.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

QString PasswordHash::make(const QString& password, int iterations) {
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // Fills the salt as whole 32-bit words, four for 16 bytes, so saltBytes must stay a multiple
    // of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    return makeWithSalt(password, salt, iterations);
}

// The count must lie within the bounds above and the salt must not be empty, or parse() will
// refuse the record made here.
QString PasswordHash::makeWithSalt(const QString& password, const QByteArray& salt, int iterations) {
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool PasswordHash::matches(const QString& record, const QString& password) {
    std::optional<ParsedRecord> parsed = parse(record);
    if (!parsed)
        return false;
    return equalInConstantTime(derive(password, parsed->salt, parsed->iterations), parsed->key);
}

bool PasswordHash::isWellFormed(const QString& record) {
    return parse(record).has_value();
}
