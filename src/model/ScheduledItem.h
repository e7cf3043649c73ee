#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Account;
class CategoryDL;
class Transaction;

// A planned transaction or transfer that may repeat weekly or monthly.
class ScheduledItem : public Entity<ScheduledItem> {
public:
    static constexpr const char* kEntityName = "ScheduledItem";
    static EntityDescription describe();

    QString title() const;
    void setTitle(const QString& value);
    Decimal amount() const;
    void setAmount(const Decimal& value);
    Date nextDueDate() const;
    void setNextDueDate(const std::optional<Date>& value);
    QString repeatType() const;
    void setRepeatType(const QString& value);
    qint64 repeatInterval() const;
    void setRepeatInterval(qint64 value);
    QVariantList repeatRules() const;
    void setRepeatRules(const QVariantList& value);
    std::optional<qint64> endsAfter() const;
    void setEndsAfter(const std::optional<qint64>& value);
    QString notes() const;
    void setNotes(const QString& value);
    QString paymentURL() const;
    void setPaymentURL(const QString& value);
    QString paymentInstructions() const;
    void setPaymentInstructions(const QString& value);
    std::optional<qint64> reminderDays() const;
    void setReminderDays(const std::optional<qint64>& value);
    bool hasReminded() const;
    void setHasReminded(bool value);
    Account* account() const;
    void setAccount(Account* value);
    Account* toAccount() const;
    void setToAccount(Account* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);
    QList<Transaction*> transactions() const;

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
