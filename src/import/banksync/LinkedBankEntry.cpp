/*
 * Reads one bank from the server's JSON, where only the accounts array is required and a missing
 * text is left empty.
 */
#include "import/banksync/LinkedBankEntry.h"

#include <QJsonArray>
#include <QJsonObject>

std::optional<LinkedBankEntry> LinkedBankEntry::fromJson(const QJsonValue& value) {
    // Anything but an object becomes an empty object here, and then fails the array test. An empty
    // array passes.
    const QJsonObject object = value.toObject();
    const QJsonValue accounts = object.value(QStringLiteral("accounts"));
    if (!accounts.isArray())
        return std::nullopt;
    LinkedBankEntry entry;
    entry.name = object.value(QStringLiteral("name")).toString();
    entry.error = object.value(QStringLiteral("error")).toString();
    entry.accessToken = object.value(QStringLiteral("access_token")).toString();
    for (const QJsonValue& account : accounts.toArray())
        if (std::optional<AccountHash> hash = AccountHash::fromJson(account))
            entry.accounts.append(*hash);
    return entry;
}
