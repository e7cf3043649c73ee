#pragma once

#include "platform/foundation/Decimal.h"

class CategoryDL;

// One category-and-amount part of a transaction, held in memory only: an unsplit transaction reads as one
// such part and a split transaction as one copy per split. Changing a PlainSplit changes nothing stored.
// A null category stands for uncategorised (the null marker of a category-and-amount list).
class PlainSplit {
public:
    PlainSplit() = default;
    PlainSplit(CategoryDL* category, const Decimal& amount) : category_(category), amount_(amount) {}
    static PlainSplit initWithCategory(CategoryDL* category, const Decimal& amount) {
        return {category, amount};
    }

    CategoryDL* category() const { return category_; }
    const Decimal& amount() const { return amount_; }
    void setAmount(const Decimal& amount) { amount_ = amount; }

    bool operator==(const PlainSplit& other) const = default;

private:
    CategoryDL* category_ = nullptr;
    Decimal amount_;
};
