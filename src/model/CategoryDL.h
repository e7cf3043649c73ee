#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CategoryGroup;
class CategoryLimit;
class ScheduledItem;
class Split;
class Transaction;
class TransferSetting;

// A category of income or expense, optionally in a group.
class CategoryDL : public Entity<CategoryDL> {
public:
    static constexpr const char* kEntityName = "Category";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    QString emoji() const;
    void setEmoji(const QString& value);
    bool isDefault() const;
    void setIsDefault(bool value);
    CategoryGroup* group() const;
    void setGroup(CategoryGroup* value);
    QList<Transaction*> transactions() const;
    QList<Split*> splits() const;
    QList<CategoryLimit*> categoryLimits() const;
    QList<ScheduledItem*> scheduledItems() const;
    QList<TransferSetting*> transferSettings() const;

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
