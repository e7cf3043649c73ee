/*
 * Turns one account object of the server's JSON into an AccountHash and derives from it the local
 * account type and the texts to show. Only the identifier is required; other texts that are absent
 * come out empty, and an absent balance stays unset.
 */
#include "import/banksync/AccountHash.h"

#include "model/General.h"

#include <QJsonDocument>

namespace {
// The server sends balances as JSON numbers. A number is read through its shortest round-trip text, which
// is the decimal the server wrote for every balance of fewer than 16 digits.
std::optional<Decimal> decimalOf(const QJsonValue& value) {
    if (value.isString())
        return Decimal::fromString(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    return Decimal::fromString(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
}
} // namespace

std::optional<AccountHash> AccountHash::fromJson(const QJsonValue& value) {
    // A value that is not an object gives an empty one here, so it fails the identifier test
    // below.
    const QJsonObject object = value.toObject();
    const QJsonValue identifier = object.value(QStringLiteral("account_id"));
    if (!identifier.isString() || identifier.toString().isEmpty())
        return std::nullopt;
    AccountHash hash;
    hash.accountID = identifier.toString();
    hash.name = object.value(QStringLiteral("name")).toString();
    hash.mask = object.value(QStringLiteral("mask")).toString();
    // When "balances" is absent, the lookup of "current" gives an undefined value, which decimalOf
    // answers with nothing.
    hash.currentBalance =
        decimalOf(object.value(QStringLiteral("balances")).toObject().value(QStringLiteral("current")));
    hash.type = object.value(QStringLiteral("type")).toString();
    hash.subtype = object.value(QStringLiteral("subtype")).toString();
    hash.json = object;
    return hash;
}

QString AccountHash::localAccountType() const {
    // The type is tested before the subtype, so a "credit" account is a credit card whatever its
    // subtype. The comparisons are case-sensitive: "Checking" would end up as "other".
    if (type == QLatin1String("credit"))
        return QStringLiteral("credit_card");
    if (subtype == QLatin1String("checking"))
        return QStringLiteral("checking");
    if (subtype == QLatin1String("savings"))
        return QStringLiteral("savings");
    return QStringLiteral("other");
}

QString AccountHash::maskText() const {
    return QStringLiteral("xx%1").arg(mask);
}

QString AccountHash::balanceText() const {
    // An unset balance is not zero: zero is formatted as an amount, unset gives an empty text.
    if (!currentBalance)
        return {};
    return General::formatterForHomeCurrency().stringFromNumber(*currentBalance);
}
