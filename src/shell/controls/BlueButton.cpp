/*
 * Paints a rounded, gradient-filled button whose colours all depend on the pressed state of the
 * base class. The colour and font getters are evaluated anew at each paint, so the repaint that
 * setPressed() requests is enough to change the look. Painting goes from the fill to the border,
 * the title and last the focus ring.
 */
#include "shell/controls/BlueButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

BlueButton::BlueButton(QWidget* parent) : PressTrackingButton(parent) {
    setAttribute(Qt::WA_Hover);
}

QColor BlueButton::backgroundGradientTopColor() const {
    return isPressed() ? QColor::fromRgbF(0.298f, 0.596f, 0.996f) : QColor(106, 179, 250);
}

QColor BlueButton::backgroundGradientBottomColor() const {
    return isPressed() ? QColor::fromRgbF(0.024f, 0.392f, 0.890f) : QColor(8, 127, 255);
}

QColor BlueButton::titleColor() const {
    return isPressed() ? QColor::fromRgbF(0.878f, 0.922f, 0.976f) : QColor(Qt::white);
}

QFont BlueButton::titleFont() const {
    QFont title = font();
    title.setPixelSize(kTitlePixelSize);
    return title;
}

QSize BlueButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    // The title gets 24 pixels of room at the left and right and 10 above and below.
    return QSize(metrics.horizontalAdvance(text()) + 48, metrics.height() + 20);
}

void BlueButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide border on whole pixels, so it stays sharp and is not
    // cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, backgroundGradientTopColor());
    gradient.setColorAt(1, backgroundGradientBottomColor());
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(QColor(0, 0, 0, 13), 1)); // black at 5 %
    // No brush has been set, so this strokes the outline and leaves the gradient visible.
    painter.drawPath(shape);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen 2 wide reaches 1 pixel to either side of its path, so an inset of 1 keeps the ring
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    }
}
