#pragma once

#include "shell/controls/PressTrackingButton.h"

// A text button in link blue with a chevron after its title ("See all ›"): medium weight, darker blue and
// the highlighted chevron ("chevron_wrapped_highlight") while pressed, "chevron_wrapped" otherwise.
class ArrowButton : public PressTrackingButton {
    Q_OBJECT
public:
    static constexpr int kTitlePixelSize = 13;
    static constexpr int kChevronGap = 4;

    explicit ArrowButton(QWidget* parent = nullptr);

    QColor titleColor() const;
    QFont titleFont() const;
    // The name of the chevron image shown now.
    QString imageName() const;

    QSize sizeHint() const override;

protected:
    void pressedChanged() override;
    void paintEvent(QPaintEvent* event) override;
};
