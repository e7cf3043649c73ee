#pragma once

#include <QCursor>
#include <QPushButton>

#include <optional>

class QPropertyAnimation;

// A flat button whose owner chooses its colours: a background and a title colour, each with a variant
// under the pointer, rounded corners and a cursor of its own. While the pointer is over an enabled button
// it fades to 90 % opacity and takes its hover colours; leaving brings back 100 % and the normal colours.
// A disabled button ignores the pointer and keeps whatever look it had. A colour left unset keeps the
// plain button's (palette) colour.
class SHFlatButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    static constexpr qreal kHoverOpacity = 0.9;
    static constexpr int kFadeMilliseconds = 120;

    explicit SHFlatButton(QWidget* parent = nullptr);

    std::optional<QColor> bgColor() const { return bgColor_; }
    void setBGColor(const std::optional<QColor>& color);
    std::optional<QColor> textColor() const { return textColor_; }
    void setTextColor(const std::optional<QColor>& color);
    std::optional<QColor> bgColorHover() const { return bgColorHover_; }
    void setBGColorHover(const std::optional<QColor>& color) { bgColorHover_ = color; }
    std::optional<QColor> textColorHover() const { return textColorHover_; }
    void setTextColorHover(const std::optional<QColor>& color) { textColorHover_ = color; }
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    void setButtonCursor(const std::optional<QCursor>& cursor);

    // What is drawn now: the background (none for a plain button's), the title colour, the opacity.
    std::optional<QColor> currentBackground() const { return currentBackground_; }
    QColor currentTextColor() const;
    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fadeTo(qreal opacity);

    std::optional<QColor> bgColor_;
    std::optional<QColor> textColor_;
    std::optional<QColor> bgColorHover_;
    std::optional<QColor> textColorHover_;
    qreal cornerRadius_ = 0;
    std::optional<QColor> currentBackground_;
    std::optional<QColor> currentText_;
    qreal opacity_ = 1.0;
    QPropertyAnimation* fade_;
};
