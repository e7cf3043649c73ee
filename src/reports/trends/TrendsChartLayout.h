#pragma once

#include "model/TrendSeries.h"
#include "reports/trends/TrendsScale.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where everything of the trends chart goes, computed from the data and the size alone (coordinates in
// pixels, y growing downwards). The chart is as wide as the months need, 50 apart with 58 on either side
// of the first and last, and at least as wide as the view; it is as high as the view.
//
// The timeline band holds the top 24 pixels; the content (grid and series) lies entirely below it, and the
// values are mapped into the plot area of the content, inset by the dots' reach at its top and bottom.
// Since every value lies within ±2.5 of the scale's ±3 steps, no line or dot of any value reaches the
// band, whatever the height; the content is also clipped to its own rectangle.
struct TrendsChartLayout {
    static constexpr qreal kMonthSpacing = 50;
    static constexpr qreal kSideMargin = 58;
    static constexpr qreal kBandHeight = 24;
    // How far a point's drawing reaches beyond the point: half its dot (10 across); the line (3 wide)
    // reaches less.
    static constexpr qreal kDotReach = 5;
    // The plot area's inset at the content's top and bottom, more than a dot's reach.
    static constexpr qreal kPlotInset = 7;
    static constexpr qreal kHoverMargin = 29;
    static constexpr qreal kTickLabelLeft = 8;
    static constexpr qreal kTickLabelGap = 2;

    struct Input {
        QList<QList<TrendPoint>> series; // all of one length, point i of each in the same month
        QSizeF viewSize;                 // the visible part of the chart (the scroll view's viewport)
        Date firstMonth;                 // the first day of the first point's month (today's without data)
        qreal tickLabelHeight = 0;       // height of one amount label, background included
    };

    struct MonthMark {
        qreal x = 0;
        Date month; // its first day
        bool isJanuary = false;
    };

    struct TickLabel {
        int divider = 0; // 1 to 5
        Decimal value;
        qreal centerY = 0; // in the chart's (and the view's) coordinates
        bool visible = false;
    };

    TrendsScale scale;
    QSizeF chartSize;
    QRectF bandRect;              // in the chart's coordinates
    QRectF contentRect;           // in the chart's coordinates: everything below the band
    QRectF plotRect;              // in the content's coordinates: where values go
    QList<qreal> dividerYs;       // dividers 1 to 5 (bottom up), in the content's coordinates
    QList<MonthMark> months;      // every month mark across the chart's width, data or not
    QList<QList<QPointF>> points; // per series, in the content's coordinates
    QList<TickLabel> tickLabels;  // dividers 1 to 5

    static TrendsChartLayout compute(const Input& input);
    // The chart width for the number of months and the view's width.
    static qreal chartWidth(qsizetype monthCount, qreal viewWidth);
    static qreal xForMonth(qsizetype index) { return kSideMargin + kMonthSpacing * qreal(index); }

    // The y of a value in the content's coordinates.
    qreal yForValue(const Decimal& value) const;

    struct Hit {
        int series = -1;
        int point = -1;
    };
    // The point nearest to `pointer` (content coordinates) by straight distance, when the pointer lies in
    // the visible columns [visibleLeft + 29, visibleRight − 29]; the first of equally near points wins
    // (earlier series, then earlier month). Points scrolled out of view count.
    std::optional<Hit> nearestPoint(const QPointF& pointer, qreal visibleLeft, qreal visibleRight) const;
};
