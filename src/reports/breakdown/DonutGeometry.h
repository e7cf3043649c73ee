#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

// The donut's shapes as values: the ring in a view of some size, the span of each slice as fractions of
// the turn (clockwise from 12 o'clock), the slice under a point and where its tooltip points. Amounts stay
// exact decimals until they become fractions of the turn; a total of zero gives empty spans, never a
// division by zero.
class DonutGeometry {
public:
    struct Ring {
        QPointF center;
        qreal outerRadius = 0;
        qreal innerRadius = 0;
        qreal width() const { return outerRadius - innerRadius; }
        qreal middleRadius() const { return innerRadius + width() * 0.5; }
    };
    struct Span {
        qreal start = 0; // fraction of the turn, 0 at 12 o'clock, growing clockwise
        qreal end = 0;
        bool operator==(const Span& other) const = default;
    };

    // The largest round ring the view holds, centred: the diameter is the shorter side, so a view wider
    // than tall keeps its ring whole. The hole's radius is a third of the outer radius.
    static Ring ring(const QSizeF& size);
    // Each value's share of the turn, in order. All values of a chart have one sign, so the fractions
    // grow from 0 to 1 on either side; with a zero total every span is empty.
    static QList<Span> spans(const QList<Decimal>& values);
    // The pointer's angle as a fraction of the turn clockwise from 12 o'clock, in [0, 1), in widget
    // coordinates (y grows downwards).
    static qreal turnFraction(const QPointF& point, const QPointF& center);
    // The slice at the point's angle, wherever the point lies (the hole and beyond the ring included):
    // the first span that holds the angle, else the last one; -1 without spans.
    static int sliceAt(const QPointF& point, const QSizeF& size, const QList<Span>& spans);
    // Where the tooltip of a slice points: the ring's middle circle at the slice's middle angle (12
    // o'clock for a single slice), rounded up to whole pixels.
    static QPointF tooltipPoint(const Ring& ring, const QList<Span>& spans, int index);
    // The slice's share as "%d%%", rounded to the nearest whole percent, halves away from zero; "100%"
    // when the total is zero.
    static QString percentageTitle(const Decimal& value, const Decimal& total);
    // An exact ratio as a fraction for geometry; 0 when the denominator is zero.
    static qreal ratio(const Decimal& numerator, const Decimal& denominator);
};
