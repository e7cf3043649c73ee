#pragma once

#include <QAbstractButton>

// A button that draws its own pressed look and tracks the press itself: pressing makes it pressed,
// dragging out of it and back in follows the pointer, and releasing inside sends clicked() while it still
// shows pressed; releasing outside sends nothing. Space and Return press it from the keyboard as well.
// Either way it ends unpressed.
class PressTrackingButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PressTrackingButton(QWidget* parent = nullptr);

    bool isPressed() const { return pressed_; }
    // Changes nothing when the state is the same; otherwise the look follows.
    void setPressed(bool pressed);

protected:
    virtual void pressedChanged() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finishPress(bool inside);

    bool pressed_ = false;
    bool tracking_ = false;
};
