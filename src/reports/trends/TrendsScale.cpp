#include "reports/trends/TrendsScale.h"

#include <algorithm>

TrendsScale TrendsScale::forValues(const QList<Decimal>& values) {
    Decimal largest;
    Decimal smallest;
    if (!values.isEmpty()) {
        const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
        smallest = *low;
        largest = *high;
    }
    // With zero at the fourth of seven dividers, the room above zero is three bands and below it three:
    // the precise step is the larger of largest / 3 and |smallest| / 3, given a fifth more room (× 1.2).
    // Taken as one exact factor, 0.4, so that round figures stay round (1,000 gives 400, not 399.99…).
    const Decimal factor = *Decimal::fromString(QStringLiteral("0.4"));
    Decimal scaled = std::max(largest, smallest.absolute_dl()) * factor;
    if (largest.isZero() && smallest.isZero())
        scaled = Decimal(120);
    const Decimal step = roundStep(scaled);
    return {step * Decimal(-3), step};
}

Decimal TrendsScale::roundStep(const Decimal& step) {
    if (step <= Decimal(10))
        return Decimal(10);
    if (step < Decimal(100))
        return (*step.dividedBy(Decimal(10))).rounded(0, Decimal::RoundingMode::Up) * Decimal(10);
    const qsizetype digits = step.rounded(0).toString().size();
    Decimal unit(1);
    for (qsizetype i = 2; i < digits; ++i)
        unit *= Decimal(10);
    return (*step.dividedBy(unit)).rounded(0, Decimal::RoundingMode::Up) * unit;
}

double TrendsScale::fraction(const Decimal& value) const {
    const std::optional<Decimal> part = (value - start).dividedBy(step * Decimal(kBands));
    return part ? part->toString().toDouble() : 0.0;
}
