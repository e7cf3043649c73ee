/*
 * Turns a left press into clicked() after the label's own handling.
 */
#include "shell/controls/LinkLabel.h"

#include <QMouseEvent>
#include <QPointer>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    // Notices if the label is deleted while the base class handles the press.
    QPointer<LinkLabel> alive(this);
    QLabel::mousePressEvent(event);
    if (alive && event->button() == Qt::LeftButton)
        emit clicked();
}
