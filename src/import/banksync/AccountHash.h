#pragma once

#include "platform/foundation/Decimal.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One bank account of a linked bank as the bank-sync server describes it: its identifier at the
// aggregator, the bank's name for it, the last digits of its number, its current balance and its kind.
// Read from the server's JSON; a hash without an "account_id" text is no account at all.
struct AccountHash {
    QString accountID; // "account_id": what Account::plaidAccountID holds once linked
    QString name;
    QString mask;
    std::optional<Decimal> currentBalance; // "balances" "current"; none when absent or not a number
    QString type;
    QString subtype;
    QJsonObject json; // the hash as it came

    static std::optional<AccountHash> fromJson(const QJsonValue& value);

    // The local account type a new account made from this hash gets: a "credit" account is a credit
    // card, the "checking" and "savings" subtypes are those types, anything else is "other".
    QString localAccountType() const;
    // "xx1234".
    QString maskText() const;
    // The current balance in the home currency's format; empty when the server sent none.
    QString balanceText() const;
};
