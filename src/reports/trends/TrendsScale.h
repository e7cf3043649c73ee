#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>

#include <optional>

// The vertical scale of the trends chart, in exact decimals: six equal bands from −3 steps to +3 steps,
// zero in the middle. The step is the larger of the largest value and the smallest value's magnitude,
// times 0.4 (a third, with a fifth of room to spare), rounded up to a round figure, so every value lies
// within ±2.5 steps. Without values, or with only zeros, the step is 120.
struct TrendsScale {
    static constexpr int kBands = 6;

    Decimal start; // −3 steps
    Decimal step;  // always positive

    // The scale of the values (of every point of every series).
    static TrendsScale forValues(const QList<Decimal>& values);
    // 10 up to 10; up to 100, rounded up to tens; from 100 on, rounded up to two significant digits.
    static Decimal roundStep(const Decimal& step);

    // The value at divider k (0 the bottom, 3 the zero line, 6 the top).
    Decimal valueAtDivider(int k) const { return start + step * Decimal(k); }
    // Where the value lies between the bottom (0) and the top (1) of the scale; floating point, for
    // geometry only.
    double fraction(const Decimal& value) const;

    bool operator==(const TrendsScale& other) const = default;
};
