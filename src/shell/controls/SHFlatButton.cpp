/*
 * Paints a rounded push button whose colours and opacity react to the pointer. The configured
 * colours are kept apart from the current ones, which are what paintEvent() uses: entering puts
 * the hover colours in their place and leaving brings the configured ones back. Alongside, fade_
 * animates the "opacity" property between full and hover strength.
 */
#include "shell/controls/SHFlatButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleOptionButton>
#include <QStylePainter>

SHFlatButton::SHFlatButton(QWidget* parent)
    : QPushButton(parent), fade_(new QPropertyAnimation(this, "opacity", this)) {
    setFlat(true);
    setAutoDefault(false);
    fade_->setDuration(kFadeMilliseconds);
}

void SHFlatButton::setBGColor(const std::optional<QColor>& color) {
    bgColor_ = color;
    // The current colour is replaced too, so the change shows at once, even under the pointer.
    currentBackground_ = color;
    update();
}

void SHFlatButton::setTextColor(const std::optional<QColor>& color) {
    textColor_ = color;
    currentText_ = color;
    update();
}

void SHFlatButton::setCornerRadius(qreal radius) {
    cornerRadius_ = std::max<qreal>(0, radius);
    update();
}

void SHFlatButton::setButtonCursor(const std::optional<QCursor>& cursor) {
    if (cursor)
        setCursor(*cursor);
    else
        unsetCursor();
}

QColor SHFlatButton::currentTextColor() const {
    // Without a colour of its own, the text follows the palette and turns to its disabled shade
    // with the button.
    return currentText_.value_or(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
}

void SHFlatButton::setOpacity(qreal opacity) {
    opacity_ = opacity;
    update();
}

void SHFlatButton::fadeTo(qreal opacity) {
    fade_->stop();
    // Starting from the opacity reached so far avoids a jump when the pointer leaves in the middle
    // of a fade.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(opacity);
    fade_->start();
}

void SHFlatButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (!isEnabled())
        return;
    fadeTo(kHoverOpacity);
    // A hover colour that is not set leaves the current one as it is.
    if (bgColorHover_)
        currentBackground_ = bgColorHover_;
    if (textColorHover_)
        currentText_ = textColorHover_;
    update();
}

void SHFlatButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (!isEnabled())
        return;
    fadeTo(1.0);
    if (bgColor_)
        currentBackground_ = bgColor_;
    if (textColor_)
        currentText_ = textColor_;
    update();
}

void SHFlatButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // Set first, so that the background, label and focus frame all fade together.
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // The clip also holds for what the style draws below, which knows nothing of the rounded
    // corners.
    painter.setClipPath(shape);
    if (currentBackground_)
        painter.fillPath(shape, *currentBackground_);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // The style paints the label, so the text colour reaches it through the option's palette.
    option.palette.setColor(QPalette::ButtonText, currentTextColor());
    // The style's bevel is drawn only when there is no background colour, since it could cover the
    // fill.
    if (!currentBackground_)
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
