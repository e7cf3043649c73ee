/*
 * Paints a one-line back header as three runs of text, an arrow, a name and a detail, and signals
 * a click when the left button is released inside it. Each run starts where the one before ended,
 * so the drawing order matters.
 */
#include "reports/breakdown/BreakdownBreadcrumbView.h"

#include <QMouseEvent>
#include <QPainter>

BreakdownBreadcrumbView::BreakdownBreadcrumbView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Back to all categories"));
}

void BreakdownBreadcrumbView::setText(const QString& name, const QString& detail) {
    name_ = name;
    detail_ = detail;
    update();
}

void BreakdownBreadcrumbView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont regular = font();
    regular.setPixelSize(13);
    QFont semibold = regular;
    semibold.setWeight(QFont::DemiBold);
    const QString back = QStringLiteral("\u2039 ");
    painter.setPen(palette().color(QPalette::WindowText));
    QRect area = rect().adjusted(4, 0, -4, 0);
    painter.setFont(regular);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, back);
    // The width has to be taken while the font that drew the arrow is still set.
    area.setLeft(area.left() + painter.fontMetrics().horizontalAdvance(back));
    painter.setFont(semibold);
    // The name gets at most three quarters of the remaining width, 150 of 200, so a long one
    // leaves room for the detail.
    const QString name =
        painter.fontMetrics().elidedText(name_, Qt::ElideRight, area.width() / 2 + area.width() / 4);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    area.setLeft(area.left() + painter.fontMetrics().horizontalAdvance(name));
    painter.setFont(regular);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail_);
}

void BreakdownBreadcrumbView::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
