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

    bool isExpense() const; // the amount is zero or less
    // The category's home-currency amount over the budget's period; zero when nothing moved.
    Decimal actualAmount() const;
    // Sets the amount to the category's past average per day (up to `date`, absent: today) times the
    // budget's days, rounded to a whole number, halves away from zero.
    void estimate(const std::optional<Date>& date = std::nullopt);
    // The same average up to today times 30 days, rounded the same way; not stored.
    Decimal perMonthEstimate() const;

    // Error of an amount that is not a whole number: Ducatel.GeneralError, code 1.
    static constexpr int kErrorAmountNotWhole = 1;
    // The amount must be a whole number of home-currency units.
    bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) override;
    static bool validateAmount(const QVariant& value, std::optional<Error>* error);
};
