/*
 * Paints the part of a separator that falls inside the row's bottom edge.
 */
#include "shell/controls/RowView.h"

#include "shell/controls/TrendsDefines.h"

#include <QPainter>

RowView::RowView(QWidget* parent) : QWidget(parent) {}

void RowView::setLineWidth(qreal width) {
    // Negative widths become 0, which paintEvent() treats as no line.
    lineWidth_ = std::max<qreal>(0, width);
    update();
}

QColor RowView::lineColor() const {
    // A colour set by the owner wins, then the named grid colour, then the palette's Mid.
    return lineColor_.value_or(TrendsDefines::colorWithName(QStringLiteral("ColorGridLine"))
                                   .value_or(palette().color(QPalette::Mid)));
}

void RowView::setLineColor(const QColor& color) {
    lineColor_ = color;
    update();
}

QRectF RowView::lineRect() const {
    const qreal inside = lineWidth_ / 2;
    return QRectF(0, height() - inside, width(), inside);
}

void RowView::paintEvent(QPaintEvent*) {
    if (lineWidth_ <= 0)
        return;
    QPainter painter(this);
    // A line half a pixel inside (1 point at 1x) is blended in rather than rounded away.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(lineRect(), lineColor());
}
