#pragma once

#include "import/banksync/AccountHash.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One bank linked to this database, as the bank-sync server lists it: its name, the aggregator's error
// code of the link when there is one, the link's access token (only ever sent back to the aggregator to
// ask for a sign-in page) and its accounts in the server's order. Accounts without an identifier are
// left out.
struct LinkedBankEntry {
    QString name;
    QString error;
    QString accessToken;
    QList<AccountHash> accounts;

    static inline const QString kLoginRequired = QStringLiteral("ITEM_LOGIN_REQUIRED");

    // None for anything but an object holding an "accounts" array.
    static std::optional<LinkedBankEntry> fromJson(const QJsonValue& value);
    // The bank's sign-in has expired: the user must sign in again.
    bool needsSignIn() const { return error == kLoginRequired; }
};
