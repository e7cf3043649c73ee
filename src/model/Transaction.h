#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Account;
class CategoryDL;
class ScheduledItem;
class SplitSet;

// One movement of money on an account: unsplit with one category, or split by its split set.
class Transaction : public Entity<Transaction> {
public:
    static constexpr const char* kEntityName = "Transaction";
    static EntityDescription describe();

    Date date() const;
    void setDate(const std::optional<Date>& value);
    QString title() const;
    void setTitle(const QString& value);
    QString notes() const;
    void setNotes(const QString& value);
    Decimal amount() const;
    void setAmount(const Decimal& value);
    std::optional<qint64> checkNumber() const;
    void setCheckNumber(const std::optional<qint64>& value);
    QString sortKey() const;
    void setSortKey(const QString& value);
    bool isFlagged() const;
    void setIsFlagged(bool value);
    bool isImported() const;
    void setIsImported(bool value);
    QString ofxTitle() const;
    void setOfxTitle(const QString& value);
    std::optional<Decimal> ofxAmount() const;
    void setOfxAmount(const std::optional<Decimal>& value);
    std::optional<Date> ofxDate() const;
    void setOfxDate(const std::optional<Date>& value);
    std::optional<qint64> ofxCheckNumber() const;
    void setOfxCheckNumber(const std::optional<qint64>& value);
    QString ofxFitID() const;
    void setOfxFitID(const QString& value);
    QString type() const;
    void setType(const QString& value);
    Account* account() const;
    void setAccount(Account* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);
    SplitSet* splitSet() const;
    void setSplitSet(SplitSet* value);
    ScheduledItem* scheduledItem() const;
    void setScheduledItem(ScheduledItem* value);

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
