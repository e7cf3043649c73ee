/*
 * Replaces the press handling of QAbstractButton with a pressed state that subclasses can draw.
 * Mouse and keyboard both change it through setPressed() and end in finishPress(), which sends
 * clicked(). tracking_ is set from a left press until its release and tells a mouse press from a
 * keyboard one.
 */
#include "shell/controls/PressTrackingButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

PressTrackingButton::PressTrackingButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void PressTrackingButton::setPressed(bool pressed) {
    if (pressed == pressed_)
        return;
    // Stored before the hook runs, because overrides read isPressed().
    pressed_ = pressed;
    pressedChanged();
    update();
}

void PressTrackingButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    tracking_ = true;
    setPressed(true);
    event->accept();
}

void PressTrackingButton::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_)
        setPressed(rect().contains(event->position().toPoint()));
    event->accept();
}

void PressTrackingButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracking_) {
        event->ignore();
        return;
    }
    tracking_ = false;
    finishPress(rect().contains(event->position().toPoint()));
    event->accept();
}

void PressTrackingButton::keyPressEvent(QKeyEvent* event) {
    const bool activates =
        event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!activates) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // Repeats of a held key are accepted without effect, so holding it does not press again.
    if (!event->isAutoRepeat())
        setPressed(true);
    event->accept();
}

void PressTrackingButton::keyReleaseEvent(QKeyEvent* event) {
    const bool activates =
        event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!activates || event->isAutoRepeat()) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    // If losing the focus has already cleared the press, this passes false and nothing is clicked.
    finishPress(pressed_);
    event->accept();
}

void PressTrackingButton::focusOutEvent(QFocusEvent* event) {
    // A keyboard press ends here because the key's release will go to another widget; a mouse
    // press goes on until its own release.
    if (!tracking_)
        setPressed(false);
    QAbstractButton::focusOutEvent(event);
}

void PressTrackingButton::finishPress(bool inside) {
    // A slot of clicked() may delete the button, so its members are touched afterwards only if it
    // still exists.
    QPointer<PressTrackingButton> alive(this);
    if (inside && pressed_ && isEnabled())
        emit clicked(isChecked());
    if (alive)
        setPressed(false);
}
