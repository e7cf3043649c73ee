#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CategoryDL;
class Currency;
class SplitSet;

// One line of a split transaction: a category and that category's part of the amount.
class Split : public Entity<Split> {
public:
    static constexpr const char* kEntityName = "Split";
    static EntityDescription describe();

    Decimal amount() const;
    void setAmount(const Decimal& value);
    SplitSet* splitSet() const;
    void setSplitSet(SplitSet* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);

    // The amount must have at most two fraction digits.
    bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) override;
    static Currency* homeCurrencyInContext(ObjectContext& context);
    Currency* homeCurrency() const;
    // The amount converted from the currency of the transaction's account into the home currency.
    Decimal amountInHomeCurrency() const;
};
