#pragma once

#include "platform/foundation/Decimal.h"

#include <optional>

// The income/expense bar: expense in red from the left, income in green after it.
class SplitBarGeometry {
public:
    // The red part's width in whole pixels (floor of the expense's share of the bar); none when income
    // and expense are both zero, and the bar then shows neither colour.
    static std::optional<int> redWidth(const Decimal& expense, const Decimal& income, int barWidth);
    // floor(value / maximum × width) for positive values; 0 when the maximum is zero or less.
    static int proportionalWidth(const Decimal& value, const Decimal& maximum, int width);
};
