/*
 * Paints a panel from three images stacked without gaps. At each paint, threePartRects() divides
 * the widget's rectangle using the natural heights of the two caps, and the images are then
 * requested at the size of their part. Parts left empty are skipped.
 */
#include "shell/controls/MessageBox.h"

#include "shell/controls/NamedImages.h"

#include <QPainter>

namespace {
const QString topName = QStringLiteral("messageBoxTop");
const QString middleName = QStringLiteral("messageBoxMiddle");
const QString bottomName = QStringLiteral("messageBoxBottom");
} // namespace

MessageBox::Parts MessageBox::threePartRects(const QRect& rect, int topHeight, int bottomHeight) {
    int top = topHeight;
    int bottom = bottomHeight;
    if (top + bottom > rect.height()) {
        // Caps of 30 and 10 in a height of 20 give a top of 20 * 30 / 40 = 15 and a bottom of 5.
        // Taking the bottom as the remainder keeps rounding from leaving a gap, and qMax()
        // prevents a division by zero.
        top = rect.height() * topHeight / qMax(1, topHeight + bottomHeight);
        bottom = rect.height() - top;
    }
    Parts parts;
    parts.top = QRect(rect.x(), rect.y(), rect.width(), top);
    parts.middle = QRect(rect.x(), rect.y() + top, rect.width(), rect.height() - top - bottom);
    parts.bottom = QRect(rect.x(), rect.y() + rect.height() - bottom, rect.width(), bottom);
    return parts;
}

MessageBox::MessageBox(QWidget* parent) : QWidget(parent) {}

void MessageBox::paintEvent(QPaintEvent*) {
    const Parts parts = threePartRects(rect(), NamedImages::naturalSize(topName).height(),
                                       NamedImages::naturalSize(bottomName).height());
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const auto draw = [&](const QString& name, const QRect& part) {
        if (!part.isEmpty())
            painter.drawImage(part, NamedImages::image(name, part.size(), ratio));
    };
    draw(topName, parts.top);
    draw(middleName, parts.middle);
    draw(bottomName, parts.bottom);
}
