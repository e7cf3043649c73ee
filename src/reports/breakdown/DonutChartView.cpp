/*
 * Paints the slices as thick arcs and turns pointer moves into a hovered slice. setSlices replaces
 * the slices, their total and their spans together, because painting and the tooltip use one index
 * for both lists. A move sets hovered_, a left press reports it, and leaving the view or setting
 * new slices returns it to -1.
 */
#include "reports/breakdown/DonutChartView.h"

#include "widgets/Tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DonutChartView::DonutChartView(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and hovering would not work.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DonutChartView::setSlices(const QList<PieSlice>& slices) {
    slices_ = slices;
    QList<Decimal> values;
    total_ = Decimal();
    for (const PieSlice& slice : slices) {
        values.append(slice.value);
        total_ += slice.value;
    }
    spans_ = DonutGeometry::spans(values);
    // The hovered index belongs to the old slices and could lie past the end of the new ones.
    hideTooltip();
    update();
}

void DonutChartView::paintEvent(QPaintEvent*) {
    const DonutGeometry::Ring ring = DonutGeometry::ring(size());
    if (ring.width() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = ring.middleRadius();
    // The pen is as wide as the ring, so a stroke along the middle circle covers it from inner to
    // outer radius.
    const QRectF middle(ring.center.x() - r, ring.center.y() - r, 2 * r, 2 * r);
    for (int index = 0; index < spans_.size(); ++index) {
        const DonutGeometry::Span& span = spans_[index];
        if (span.end <= span.start)
            continue;
        // Qt's angles run counter-clockwise from 3 o'clock; slices run clockwise from 12 o'clock.
        const qreal startAngle = 90 - span.start * 360;
        // A span from 0 to 0.25 starts at 90 degrees and sweeps -90, from 12 to 3 o'clock.
        const qreal sweep = -(span.end - span.start) * 360;
        QPainterPath arc;
        arc.arcMoveTo(middle, startAngle);
        arc.arcTo(middle, startAngle, sweep);
        QPen pen(slices_[index].color, ring.width());
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(arc, pen);
    }
}

void DonutChartView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const int index = DonutGeometry::sliceAt(event->position(), size(), spans_);
    if (index < 0)
        return;
    hovered_ = index;
    if (!tooltip_)
        return;
    const QPointF point = DonutGeometry::tooltipPoint(DonutGeometry::ring(size()), spans_, index);
    QWidget* content = tooltip_->content() ? tooltip_->content() : parentWidget();
    const QPointF inContent = content ? QPointF(mapTo(content, point.toPoint())) : point;
    tooltip_->showTitle(DonutGeometry::percentageTitle(slices_[index].value, total_),
                        slices_[index].description, inContent, 0);
    tooltip_->raise();
}

void DonutChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit sliceClicked(hovered_);
}

void DonutChartView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hideTooltip();
}

void DonutChartView::hideTooltip() {
    hovered_ = -1;
    if (tooltip_)
        tooltip_->setHidden(true);
}
