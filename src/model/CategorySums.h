#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QHash>

#include <optional>

// The home-currency sum of each category's lines and of the lines without a category. Sums of exact
// decimals do not depend on the order of their terms, so the sums of adjoining periods, read apart,
// add up to the sums of the whole.
class CategorySums {
public:
    void add(qint64 category, const Decimal& amount); // category 0: no category
    void subtract(qint64 category, const Decimal& amount);
    // Adds the sums of other lines (another period's).
    void add(const CategorySums& other);

    // The sum of the category's lines; zero without lines.
    Decimal amountOf(const ObjectID& category) const { return byCategory_.value(category.rowID()); }
    // The sum of the lines without a category; none when there is no such line.
    std::optional<Decimal> uncategorized() const;

private:
    QHash<qint64, Decimal> byCategory_;
    Decimal uncategorized_;
    qint64 uncategorizedLines_ = 0;
};
