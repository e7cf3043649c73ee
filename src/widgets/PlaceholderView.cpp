/*
 * Fills the exposed part of the view with the owner's brush or, while none is set, with a default
 * worked out anew at each paint.
 */
#include "widgets/PlaceholderView.h"

#include "widgets/TrendsDefines.h"

#include <QPaintEvent>
#include <QPainter>

PlaceholderView::PlaceholderView(QWidget* parent) : QWidget(parent) {
    // Qt skips erasing the background, so paintEvent has to cover the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor PlaceholderView::defaultColor() {
    return TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark ? QColor(0xFF, 0x45, 0x3A)
                                                                                 : QColor(0xFF, 0x3B, 0x30);
}

QBrush PlaceholderView::color() const {
    return color_.value_or(QBrush(defaultColor()));
}

void PlaceholderView::setColor(const QBrush& color) {
    color_ = color;
    update();
}

// A view 200 pixels from the window's left edge gets -200.
QPoint PlaceholderView::patternPhase() const {
    return QPoint(-mapTo(window(), QPoint(0, 0)).x(), 0);
}

void PlaceholderView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setBrushOrigin(patternPhase());
    painter.fillRect(event->rect(), color());
}
