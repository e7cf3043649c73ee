#include "shell/controls/WhitePopUpButtonCell.h"

#include "shell/controls/NamedImages.h"

#include <QFontMetrics>
#include <QPainter>

QFont WhitePopUpButtonCell::titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(15);
    return font;
}

QString WhitePopUpButtonCell::arrowImageName(bool pullsDown) {
    return pullsDown ? QStringLiteral("pullDownArrow") : QStringLiteral("popUpArrows");
}

QRect WhitePopUpButtonCell::titleRect(const QPoint& origin, const QString& title, const QFont& base) {
    const QFontMetrics metrics(titleFont(base));
    return QRect(origin + QPoint(0, kTitleOffset), QSize(metrics.horizontalAdvance(title), metrics.height()));
}

QRect WhitePopUpButtonCell::arrowRect(const QPoint& origin, const QString& title, const QFont& base,
                                      bool pullsDown) {
    const int left = origin.x() + QFontMetrics(titleFont(base)).horizontalAdvance(title) + kArrowGap;
    const int top = origin.y() + (pullsDown ? kPullDownArrowOffset : kPopUpArrowOffset);
    return QRect(QPoint(left, top), NamedImages::naturalSize(arrowImageName(pullsDown)));
}

QSize WhitePopUpButtonCell::sizeFor(const QString& title, const QFont& base, bool pullsDown) {
    const QRect text = titleRect(QPoint(), title, base);
    const QRect arrow = arrowRect(QPoint(), title, base, pullsDown);
    return QSize(arrow.right() + 2, std::max(text.bottom(), arrow.bottom()) + 2);
}

void WhitePopUpButtonCell::drawWithFrame(QPainter& painter, const QRect& frame, const QString& title,
                                         const QFont& base, bool pullsDown, qreal devicePixelRatio) {
    painter.save();
    painter.setFont(titleFont(base));
    painter.setPen(titleColor());
    const QRect text = titleRect(frame.topLeft(), title, base);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    const QRect arrow = arrowRect(frame.topLeft(), title, base, pullsDown);
    painter.drawImage(arrow, NamedImages::image(arrowImageName(pullsDown), arrow.size(), devicePixelRatio));
    painter.restore();
}
