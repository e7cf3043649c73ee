/*
 * Keeps running sums by category row ID, with the lines that have no category held apart under row
 * ID 0.
 */
#include "model/CategorySums.h"

void CategorySums::add(qint64 category, const Decimal& amount) {
    if (category == 0) {
        uncategorized_ += amount;
        ++uncategorizedLines_;
        return;
    }
    byCategory_[category] += amount;
}

// Takes back one earlier add(); the line count must fall with the sum.
void CategorySums::subtract(qint64 category, const Decimal& amount) {
    if (category == 0) {
        uncategorized_ -= amount;
        --uncategorizedLines_;
        return;
    }
    byCategory_[category] -= amount;
}

void CategorySums::add(const CategorySums& other) {
    for (auto sum = other.byCategory_.cbegin(); sum != other.byCategory_.cend(); ++sum)
        byCategory_[sum.key()] += sum.value();
    uncategorized_ += other.uncategorized_;
    uncategorizedLines_ += other.uncategorizedLines_;
}

// Decided by the line count, not the sum: lines of 5 and -5 give zero, not none.
std::optional<Decimal> CategorySums::uncategorized() const {
    if (uncategorizedLines_ == 0)
        return std::nullopt;
    return uncategorized_;
}
