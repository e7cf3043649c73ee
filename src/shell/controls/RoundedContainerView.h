#pragma once

#include <QWidget>

// A box with corners rounded by 10 points and a 1-point border in the named colour
// "ColorUpsellSubscribeButtonBorder", which follows the light or dark appearance at each repaint.
class RoundedContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 10;

    explicit RoundedContainerView(QWidget* parent = nullptr);
    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};
