/*
 * Turns a bank line into a variant map through put overloads that insert a key only when its field
 * is present, and gives access to an account's transaction list.
 */
#include "import/ActivityDictionary.h"

#include <QVariantList>

namespace {
template <typename T> void put(QVariantMap& map, const QString& key, const std::optional<T>& value) {
    if (value)
        map.insert(key, QVariant::fromValue(*value));
}

// The map receives a plain QString, so its readers need not know ActivityText.
void put(QVariantMap& map, const QString& key, const ActivityText& value) {
    if (value)
        map.insert(key, *value);
}

// Chosen over the template for int64_t, so the variant holds a qlonglong whichever built-in type
// int64_t is on the platform.
void put(QVariantMap& map, const QString& key, const std::optional<int64_t>& value) {
    if (value)
        map.insert(key, QVariant::fromValue(qlonglong(*value)));
}
} // namespace

QVariantMap ActivityLine::toVariantMap() const {
    QVariantMap map;
    put(map, QStringLiteral("DTPOSTED"), DTPOSTED);
    put(map, QStringLiteral("dateString"), dateString);
    map.insert(QStringLiteral("amount"), QVariant::fromValue(amount));
    put(map, QStringLiteral("name"), name);
    put(map, QStringLiteral("memo"), memo);
    put(map, QStringLiteral("checkNumber"), checkNumber);
    put(map, QStringLiteral("fitID"), fitID);
    put(map, QStringLiteral("referenceNumber"), referenceNumber);
    put(map, QStringLiteral("transactionType"), transactionType);
    put(map, QStringLiteral("isPending"), isPending);
    put(map, QStringLiteral("date"), date);
    return map;
}

// Calling this turns an absent list into a present, empty one, which operator== tells apart.
QList<ActivityLine>& ActivityAccount::lines() {
    if (!transactions)
        transactions.emplace();
    return *transactions;
}
