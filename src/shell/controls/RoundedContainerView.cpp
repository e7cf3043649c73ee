/*
 * Strokes a rounded border and leaves the inside unpainted, looking the colour up at each paint
 * and falling back to gray if the name is unknown.
 */
#include "shell/controls/RoundedContainerView.h"

#include "shell/controls/TrendsDefines.h"

#include <QPainter>

RoundedContainerView::RoundedContainerView(QWidget* parent) : QWidget(parent) {}

QColor RoundedContainerView::borderColor() {
    return TrendsDefines::colorWithName(QStringLiteral("ColorUpsellSubscribeButtonBorder"))
        .value_or(Qt::gray);
}

void RoundedContainerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide line whole inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}
