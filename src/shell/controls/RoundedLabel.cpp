/*
 * Paints a pill from three images and lets QLabel draw the text over it. The cap width follows
 * from the height, both in sizeHint() and in paintEvent(), so the room reserved beside the text
 * matches the caps drawn. Image names are resolved at each paint through AppearanceImages.
 */
#include "shell/controls/RoundedLabel.h"

#include "shell/controls/AppearanceImages.h"
#include "shell/controls/NamedImages.h"

#include <QPainter>

namespace {
// The caps' width at a height: the images are drawn for 18 points high, as wide as half of that.
int capWidthFor(int height) {
    // Rounds up: a height of 18 gives 9, and 19 gives 10.
    return (height + 1) / 2;
}
} // namespace

RoundedLabel::RoundedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
}

QList<QRect> RoundedLabel::partRects(const QSize& size, int capWidth) {
    // With a width of 15 and caps of 9, both caps shrink to 7 and the middle gets the odd pixel.
    const int cap = std::min(capWidth, size.width() / 2);
    const int middle = std::max(0, size.width() - 2 * cap);
    return {QRect(0, 0, cap, size.height()), QRect(cap, 0, middle, size.height()),
            QRect(cap + middle, 0, size.width() - cap - middle, size.height())};
}

QSize RoundedLabel::sizeHint() const {
    const QSize text = QLabel::sizeHint();
    const int height = std::max(text.height() + 4, 18);
    return QSize(text.width() + 2 * capWidthFor(height), height);
}

void RoundedLabel::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLabel opens its own; a widget can have only
        // one active painter at a time.
        QPainter painter(this);
        const QList<QRect> parts = partRects(size(), capWidthFor(height()));
        const char* names[] = {"roundedLeft", "roundedMiddle", "roundedRight"};
        for (int part = 0; part < 3; ++part) {
            if (parts[part].isEmpty())
                continue;
            const QString name = AppearanceImages::nameFor(QString::fromLatin1(names[part]));
            painter.drawImage(parts[part], NamedImages::image(name, parts[part].size(), devicePixelRatioF()));
        }
    }
    QLabel::paintEvent(event);
}
