/*
 * Paints the grid and the series from the positions and entries that the LineChart holds, and
 * turns pointer moves into tooltip requests. Each paint reads the chart's current layout and data
 * afresh, so after a change it is enough to drop the tooltip and ask for a repaint. Painting goes
 * from back to front: dashed dividers, January lines, then the series. A hover asks the same
 * layout for the nearest point and hands its indices to the TrendsView, with the position mapped
 * into that view's coordinates.
 */
#include "reports/trends/LineChartContent.h"

#include "reports/trends/LineChart.h"
#include "reports/trends/TrendsView.h"
#include "widgets/Tooltip.h"
#include "widgets/TrendsDefines.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor namedColor(const QString& name, const QColor& fallback) {
    return TrendsDefines::colorWithName(name).value_or(fallback);
}
} // namespace

LineChartContent::LineChartContent(LineChart* chart, QWidget* parent) : QWidget(parent), lineChart_(chart) {
    // Without tracking, Qt sends move events only while a button is held, and a plain hover would
    // show no tooltip.
    setMouseTracking(true);
}

void LineChartContent::chartChanged() {
    hideTooltip();
    update();
}

void LineChartContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    drawDividers(painter);
    drawYearDividers(painter);
    const TrendsChartLayout& layout = lineChart_->chartLayout();
    const QList<TrendsChartEntry>& entries = lineChart_->data();
    // Stops at the shorter of the two lists, so entries and laid out points that differ in number
    // cannot be indexed out of range.
    for (qsizetype i = 0; i < entries.size() && i < layout.points.size(); ++i)
        drawLineForPoints(painter, layout.points[i], namedColor(entries[i].colorName, Qt::gray));
}

void LineChartContent::drawDividers(QPainter& painter) {
    QPen pen(namedColor(QStringLiteral("ColorTrendDivider"), Qt::lightGray), 2);
    pen.setDashPattern({3, 1}); // 6 on, 2 off, in pen widths
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const qreal y : lineChart_->chartLayout().dividerYs)
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

void LineChartContent::drawYearDividers(QPainter& painter) {
    QPen pen(namedColor(QStringLiteral("ColorTrendDivider"), Qt::lightGray), 2);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (const TrendsChartLayout::MonthMark& mark : lineChart_->chartLayout().months)
        if (mark.isJanuary)
            painter.drawLine(QPointF(mark.x, 0), QPointF(mark.x, height()));
}

void LineChartContent::drawLineForPoints(QPainter& painter, const QList<QPointF>& points,
                                         const QColor& color) {
    if (points.isEmpty())
        return;
    const qsizetype last = points.size() - 1;
    QPen pen(color, 3);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);
    // The solid path ends at the last but one point. Three points give a solid segment 0-1 and a
    // dashed one 1-2; two points give the dashed one alone, and a single point just its dot.
    if (last > 1) {
        QPainterPath solid(points[0]);
        for (qsizetype i = 1; i < last; ++i)
            solid.lineTo(points[i]);
        painter.setPen(pen);
        painter.drawPath(solid);
    }
    if (last > 0) {
        QPen dashed = pen;
        // Round caps would lengthen each dash by 1.5 pixels at both ends and shrink the 4 pixel
        // gaps to 1.
        dashed.setCapStyle(Qt::FlatCap);
        dashed.setDashPattern({4.0 / 3, 4.0 / 3}); // 4 on, 4 off, in pen widths
        painter.setPen(dashed);
        painter.drawLine(points[last - 1], points[last]);
    }
    const qreal radius = TrendsChartLayout::kDotReach;
    // An outline would make the dots larger than kDotReach, the reach the layout counts on.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPointF& point : points)
        painter.drawEllipse(point, radius, radius);
    painter.setBrush(namedColor(QStringLiteral("ColorTrendDot"), Qt::white));
    // A disc of radius 3 over the dot of radius 5 leaves a ring 2 pixels wide in the series'
    // colour.
    painter.drawEllipse(points[last], radius - 2, radius - 2);
}

void LineChartContent::mouseMoveEvent(QMouseEvent* event) {
    const QRect visible = Tooltip::visibleRectOf(this);
    // QRect::right() is left + width - 1, so the 1 is added back to get the true right edge.
    const std::optional<TrendsChartLayout::Hit> hit =
        lineChart_->chartLayout().nearestPoint(event->position(), visible.left(), visible.right() + 1);
    if (!hit) {
        hideTooltip();
        return;
    }
    const QPointF point = lineChart_->chartLayout().points[hit->series][hit->point];
    lineChart_->parentTrendsView()->showTooltip(hit->series, hit->point,
                                                mapTo(lineChart_->parentTrendsView(), point));
}

void LineChartContent::leaveEvent(QEvent*) {
    hideTooltip();
}

void LineChartContent::hideTooltip() {
    if (TrendsView* view = lineChart_->parentTrendsView())
        view->hideTooltip();
}
