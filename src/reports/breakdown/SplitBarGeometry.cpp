/*
 * Splits a bar between expense and income by the size of the amounts, whatever their signs.
 */
#include "reports/breakdown/SplitBarGeometry.h"

#include <algorithm>

std::optional<int> SplitBarGeometry::redWidth(const Decimal& expense, const Decimal& income, int barWidth) {
    const Decimal e = expense.absolute_dl();
    const Decimal i = income.absolute_dl();
    if ((e + i).isZero())
        return std::nullopt;
    // Expense -30 and income 70 on a bar 200 wide give 30 × 200 / 100 = 60 pixels.
    return proportionalWidth(e, e + i, barWidth);
}

int SplitBarGeometry::proportionalWidth(const Decimal& value, const Decimal& maximum, int width) {
    if (maximum.sign() <= 0 || width <= 0)
        return 0;
    const std::optional<Decimal> scaled = (value.absolute_dl() * Decimal(width)).dividedBy(maximum);
    if (!scaled)
        return 0;
    const qint64 pixels = scaled->rounded(0, Decimal::RoundingMode::Down).toInt64().value_or(0);
    // A value above the maximum stops at the full width.
    return int(std::clamp<qint64>(pixels, 0, width));
}
