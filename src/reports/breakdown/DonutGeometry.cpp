/*
 * Does the donut's arithmetic apart from any widget. Amounts become fractions of a turn in spans,
 * a pointer position becomes the same unit in turnFraction, and sliceAt compares the two.
 */
#include "reports/breakdown/DonutGeometry.h"

#include <QtMath>

#include <cmath>

DonutGeometry::Ring DonutGeometry::ring(const QSizeF& size) {
    // A view of 300 by 240 gives a diameter of 240, radii of 120 and 40, and a ring 80 wide.
    const qreal diameter = qMax<qreal>(0, qMin(size.width(), size.height()));
    Ring ring;
    ring.center = QPointF(size.width() * 0.5, size.height() * 0.5);
    ring.outerRadius = diameter * 0.5;
    ring.innerRadius = diameter / 6;
    return ring;
}

qreal DonutGeometry::ratio(const Decimal& numerator, const Decimal& denominator) {
    if (denominator.isZero())
        return 0;
    const std::optional<Decimal> quotient = numerator.dividedBy(denominator);
    return quotient ? quotient->toString().toDouble() : 0;
}

QList<DonutGeometry::Span> DonutGeometry::spans(const QList<Decimal>& values) {
    Decimal total;
    for (const Decimal& value : values)
        total += value;
    QList<Span> result;
    Decimal before;
    for (const Decimal& value : values) {
        // Values 50, 30 and 20 give 0 to 0.5, 0.5 to 0.8 and 0.8 to 1. Each end comes from the
        // same running sum as the next start, so neighbours meet exactly.
        result.append({ratio(before, total), ratio(before + value, total)});
        before += value;
    }
    return result;
}

qreal DonutGeometry::turnFraction(const QPointF& point, const QPointF& center) {
    // Clockwise from 12 o'clock with y growing downwards: atan2 of (right, up).
    qreal angle = std::atan2(point.x() - center.x(), center.y() - point.y());
    // atan2 is negative on the left half: straight left gives -π/2, which becomes 3π/2 and the
    // fraction 0.75.
    if (angle < 0)
        angle += 2 * M_PI;
    const qreal fraction = angle / (2 * M_PI);
    // A tiny negative angle can round up to a full turn, which is 12 o'clock again.
    return fraction >= 1 ? 0 : fraction;
}

int DonutGeometry::sliceAt(const QPointF& point, const QSizeF& size, const QList<Span>& spans) {
    if (spans.isEmpty())
        return -1;
    if (spans.size() == 1)
        return 0;
    const qreal fraction = turnFraction(point, ring(size).center);
    for (int index = 0; index < spans.size(); ++index)
        if (spans[index].start <= fraction && fraction < spans[index].end)
            return index;
    // Reached, for example, when a zero total has left the spans empty.
    return int(spans.size()) - 1;
}

QPointF DonutGeometry::tooltipPoint(const Ring& ring, const QList<Span>& spans, int index) {
    qreal middle = 0; // 12 o'clock
    if (spans.size() > 1 && index >= 0 && index < spans.size())
        middle = spans[index].start + (spans[index].end - spans[index].start) * 0.5;
    const qreal angle = middle * 2 * M_PI; // clockwise from 12 o'clock
    return QPointF(std::ceil(ring.center.x() + ring.middleRadius() * std::sin(angle)),
                   std::ceil(ring.center.y() - ring.middleRadius() * std::cos(angle)));
}

QString DonutGeometry::percentageTitle(const Decimal& value, const Decimal& total) {
    qint64 percent = 100;
    if (!total.isZero()) {
        // 1 of 8 gives 12.5 and so "13%".
        const std::optional<Decimal> share = (value * Decimal(100)).dividedBy(total);
        percent = share ? share->rounded(0, Decimal::RoundingMode::Plain).toInt64().value_or(0) : 0;
    }
    return QStringLiteral("%1%").arg(percent);
}
