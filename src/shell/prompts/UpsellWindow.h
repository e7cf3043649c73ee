#pragma once

#include <QWidget>

// The look shared by the review plea and the onboarding window: a window in the named colour
// "ColorUpsellWindow" of the current appearance, that enters by fading in while it slides up 100 pixels
// over 0.4 seconds.
class UpsellWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpsellWindow(QWidget* parent = nullptr);
    void showWithAnimation();

protected:
    // Painted rather than set in the palette, so that a change of appearance takes effect at once.
    void paintEvent(QPaintEvent* event) override;
};
