#include "import/ActivityDictionary.h"

#include <QVariantList>

namespace {
template <typename T> void put(QVariantMap& map, const QString& key, const std::optional<T>& value) {
    if (value)
        map.insert(key, QVariant::fromValue(*value));
}

void put(QVariantMap& map, const QString& key, const ActivityText& value) {
    if (value)
        map.insert(key, *value);
}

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

QList<ActivityLine>& ActivityAccount::lines() {
    if (!transactions)
        transactions.emplace();
    return *transactions;
}

QVariantMap ActivityAccount::toVariantMap() const {
    QVariantMap map;
    if (transactions) {
        QVariantList list;
        list.reserve(transactions->size());
        for (const ActivityLine& line : *transactions)
            list.append(line.toVariantMap());
        map.insert(QStringLiteral("transactions"), list);
    }
    put(map, QStringLiteral("aggregateType"), aggregateType);
    put(map, QStringLiteral("ACCTID"), ACCTID);
    put(map, QStringLiteral("ACCTTYPE"), ACCTTYPE);
    put(map, QStringLiteral("BANKID"), BANKID);
    put(map, QStringLiteral("currency"), currency);
    put(map, QStringLiteral("ledgerBalance"), ledgerBalance);
    put(map, QStringLiteral("ledgerBalanceDate"), ledgerBalanceDate);
    put(map, QStringLiteral("startDate"), startDate);
    put(map, QStringLiteral("endDate"), endDate);
    put(map, QStringLiteral("availableBalance"), availableBalance);
    put(map, QStringLiteral("availableBalanceDate"), availableBalanceDate);
    return map;
}

QVariantMap ActivityDictionary::toVariantMap() const {
    QVariantMap map;
    map.insert(QStringLiteral("format"), format);
    QVariantList list;
    for (const ActivityAccount& account : accounts)
        list.append(account.toVariantMap());
    map.insert(QStringLiteral("accounts"), list);
    put(map, QStringLiteral("LANGUAGE"), LANGUAGE);
    put(map, QStringLiteral("FI_ORG"), FI_ORG);
    put(map, QStringLiteral("FI_FID"), FI_FID);
    return map;
}
