#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class ScheduledItem;
class Transaction;
class TransferSetting;

// A money account in one currency, with its transactions and scheduled items.
class Account : public Entity<Account> {
public:
    static constexpr const char* kEntityName = "Account";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    QString type() const;
    void setType(const QString& value);
    QString currencyCode() const;
    void setCurrencyCode(const QString& value);
    Decimal startBalance() const;
    void setStartBalance(const Decimal& value);
    Date startBalanceDate() const;
    void setStartBalanceDate(const std::optional<Date>& value);
    bool isClosed() const;
    void setIsClosed(bool value);
    qint64 index() const;
    void setIndex(qint64 value);
    QString sortKey() const;
    void setSortKey(const QString& value);
    QString plaidAccountID() const;
    void setPlaidAccountID(const QString& value);
    std::optional<qint64> specialBank() const;
    void setSpecialBank(const std::optional<qint64>& value);
    QString qifDateOrder() const;
    void setQifDateOrder(const QString& value);
    QVariantMap csvImportSettings() const;
    void setCsvImportSettings(const QVariantMap& value);
    QList<Transaction*> transactions() const;
    QList<ScheduledItem*> scheduledItems() const;
    QList<ScheduledItem*> toScheduledItems() const;
    QList<TransferSetting*> transferSettings() const;
    QList<TransferSetting*> toTransferSettings() const;
    TransferSetting* lastTransferSetting() const;
    void setLastTransferSetting(TransferSetting* value);

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
