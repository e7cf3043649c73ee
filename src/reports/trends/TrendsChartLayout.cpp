/*
 * Computes the whole layout in one pass, in an order that matters: the scale comes from all values
 * together, then the rectangles, and only then the points, which need both. Dividers and points
 * are in the content's coordinates, whose origin lies below the band, while amount labels are in
 * the chart's, so the band's height is added for them. The hover search works on the finished
 * points.
 */
#include "reports/trends/TrendsChartLayout.h"

#include <QtMath>

#include <algorithm>

qreal TrendsChartLayout::chartWidth(qsizetype monthCount, qreal viewWidth) {
    // Twelve months need 50 * 11 + 2 * 58 = 666 pixels: a view 500 wide gets a chart of 666, a
    // view 800 wide one of 800.
    const qreal needed = monthCount > 0 ? kMonthSpacing * qreal(monthCount - 1) + 2 * kSideMargin : 0;
    return std::max(needed, viewWidth);
}

qreal TrendsChartLayout::yForValue(const Decimal& value) const {
    // Subtracted from the bottom because y grows downwards: a fraction of 0 lies on the plot's
    // bottom edge, 1 on its top.
    return plotRect.bottom() - scale.fraction(value) * plotRect.height();
}

TrendsChartLayout TrendsChartLayout::compute(const Input& input) {
    TrendsChartLayout layout;
    QList<Decimal> values;
    qsizetype monthCount = 0;
    for (const QList<TrendPoint>& series : input.series) {
        monthCount = std::max(monthCount, series.size());
        for (const TrendPoint& point : series)
            values.append(point.value);
    }
    layout.scale = TrendsScale::forValues(values);

    const qreal width = chartWidth(input.series.isEmpty() ? 0 : monthCount, input.viewSize.width());
    const qreal height = std::max<qreal>(0, input.viewSize.height());
    layout.chartSize = QSizeF(width, height);
    // In a view lower than the band, the band takes the full height and the content gets 0, not a
    // negative height.
    const qreal bandHeight = std::min(kBandHeight, height);
    layout.bandRect = QRectF(0, 0, width, bandHeight);
    layout.contentRect = QRectF(0, bandHeight, width, height - bandHeight);
    const qreal contentHeight = layout.contentRect.height();
    // Content 10 high gets an inset of 5 and a plot height of 0; the full inset of 7 would put the
    // plot's top below its middle.
    const qreal inset = std::min(kPlotInset, contentHeight / 2);
    layout.plotRect = QRectF(0, inset, width, std::max<qreal>(0, contentHeight - 2 * inset));

    // For a view 300 high, the plot runs from 7 to 269 and a band is 262 / 6, about 43.67. Divider
    // 1 falls at 225.33 and is moved to 225.5, the zero line from 138 to 138.5.
    for (int k = 1; k < TrendsScale::kBands; ++k)
        layout.dividerYs.append(
            std::floor(layout.plotRect.bottom() - k * layout.plotRect.height() / TrendsScale::kBands) + 0.5);

    Date month = input.firstMonth;
    // Marks run on past the data to fill a wide view: 666 pixels hold 12 marks, the last at 608,
    // and 800 pixels hold 14, the last at 708.
    for (qreal x = kSideMargin; x <= width - kSideMargin; x += kMonthSpacing) {
        layout.months.append({x, month, month.month_DL() == 1});
        month = month.monthsLater_DL(1);
    }

    for (const QList<TrendPoint>& series : input.series) {
        QList<QPointF> points;
        points.reserve(series.size());
        for (qsizetype i = 0; i < series.size(); ++i)
            points.append(QPointF(xForMonth(i), layout.yForValue(series[i].value)));
        layout.points.append(points);
    }

    // Amount labels sit centred on their dividers. Where they would touch, only every second one shows
    // (the zero line's among them), and where even those would, the zero line's alone; a label that would
    // reach into the band or past the bottom is left out.
    const qreal spacing = layout.plotRect.height() / TrendsScale::kBands;
    const qreal needed = input.tickLabelHeight + kTickLabelGap;
    // With labels 24 high, 26 is needed: a spacing of 40 shows all five, 20 shows dividers 1, 3
    // and 5, and 10 shows divider 3 alone.
    const int stride = spacing >= needed ? 1 : 2 * spacing >= needed ? 2 : 3;
    for (int k = 1; k < TrendsScale::kBands; ++k) {
        TickLabel label;
        label.divider = k;
        label.value = layout.scale.valueAtDivider(k);
        label.centerY = layout.contentRect.top() + layout.dividerYs[k - 1];
        const qreal top = label.centerY - input.tickLabelHeight / 2;
        const qreal bottom = label.centerY + input.tickLabelHeight / 2;
        label.visible = (k - 3) % stride == 0 && top >= layout.contentRect.top() && bottom <= height;
        layout.tickLabels.append(label);
    }
    return layout;
}

std::optional<TrendsChartLayout::Hit>
TrendsChartLayout::nearestPoint(const QPointF& pointer, qreal visibleLeft, qreal visibleRight) const {
    // When the visible part is narrower than twice the margin, one of the two tests holds for
    // every x, so there is no hit.
    if (pointer.x() < visibleLeft + kHoverMargin || pointer.x() > visibleRight - kHoverMargin)
        return std::nullopt;
    std::optional<Hit> best;
    qreal bestDistance = 0;
    for (int s = 0; s < points.size(); ++s) {
        for (int i = 0; i < points[s].size(); ++i) {
            const QPointF d = points[s][i] - pointer;
            const qreal distance = std::hypot(d.x(), d.y());
            if (!best || distance < bestDistance) {
                best = Hit{s, i};
                bestDistance = distance;
            }
        }
    }
    return best;
}
