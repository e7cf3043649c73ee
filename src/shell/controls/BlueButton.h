#pragma once

#include "shell/controls/PressTrackingButton.h"

// The prominent call-to-action button: a vertical blue gradient with rounded corners and a faint border,
// its title large, centred and white; while pressed the gradient deepens and the title turns light blue.
// The same blues in light and dark: the button is its own surface.
class BlueButton : public PressTrackingButton {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 8;
    static constexpr int kTitlePixelSize = 18;

    explicit BlueButton(QWidget* parent = nullptr);

    QColor backgroundGradientTopColor() const;
    QColor backgroundGradientBottomColor() const;
    QColor titleColor() const;
    QFont titleFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
