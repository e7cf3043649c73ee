#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Budget;
class CategoryDL;

// One category's planned amount in one budget.
class CategoryLimit : public Entity<CategoryLimit> {
public:
    static constexpr const char* kEntityName = "CategoryLimit";
    static EntityDescription describe();

    Decimal amount() const;
    void setAmount(const Decimal& value);
    QString notes() const;
    void setNotes(const QString& value);
    bool showMonthlyAmount() const;
    void setShowMonthlyAmount(bool value);
    Budget* budget() const;
    void setBudget(Budget* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
