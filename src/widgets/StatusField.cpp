/*
 * Turns a left-button release inside the label into clicked(); dragging out before letting go
 * emits nothing.
 */
#include "widgets/StatusField.h"

#include <QMouseEvent>

StatusField::StatusField(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void StatusField::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
