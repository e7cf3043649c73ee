/*
 * Paints a text title followed by a chevron image, both picked by the pressed state that the base
 * class keeps. When that state changes, the base calls pressedChanged(), which swaps the icon, and
 * then repaints. sizeHint() and paintEvent() measure with the same title font and chevron size, so
 * a change to one layout has to be made in the other as well.
 */
#include "shell/controls/ArrowButton.h"

#include "shell/controls/NamedImages.h"

#include <QPainter>

ArrowButton::ArrowButton(QWidget* parent) : PressTrackingButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // setPressed() reports only changes, so the icon of the unpressed state is set here once.
    pressedChanged();
}

QColor ArrowButton::titleColor() const {
    return isPressed() ? QColor(41, 118, 197) : QColor(66, 158, 252);
}

QFont ArrowButton::titleFont() const {
    QFont title = font();
    title.setPixelSize(kTitlePixelSize);
    title.setWeight(QFont::Medium);
    return title;
}

QString ArrowButton::imageName() const {
    return isPressed() ? QStringLiteral("chevron_wrapped_highlight") : QStringLiteral("chevron_wrapped");
}

void ArrowButton::pressedChanged() {
    setIcon(QIcon(NamedImages::path(imageName())));
}

QSize ArrowButton::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    const QSize chevron = NamedImages::naturalSize(imageName());
    // The extra 4 is the 2 pixels left of the title in paintEvent() and 2 more after the chevron.
    return QSize(metrics.horizontalAdvance(text()) + kChevronGap + chevron.width() + 4,
                 std::max(metrics.height(), chevron.height()) + 4);
}

void ArrowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    const QFontMetrics metrics(titleFont());
    const int titleWidth = metrics.horizontalAdvance(text());
    const QRect titleRect(2, 0, titleWidth, height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    const QSize chevron = NamedImages::naturalSize(imageName());
    // QRect::right() is one less than the true edge: a title 50 wide starting at 2 has right() 51,
    // so the chevron starts at 51 + 1 + 4 = 56.
    const QPoint origin(titleRect.right() + 1 + kChevronGap, (height() - chevron.height()) / 2);
    painter.drawImage(QRect(origin, chevron), NamedImages::image(imageName(), chevron, devicePixelRatioF()));
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
