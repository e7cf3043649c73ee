#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// How a white pop-up button draws itself: only its title and an arrow, no bezel and no background, so it
// sits on any surface. The title in grey ("9b9b9b") at 15 points starts 3 points below the frame's top;
// the arrow follows the title 7 points after it, "popUpArrows" 7 points below the top for a pop-up,
// "pullDownArrow" 10 points below for a pull-down, at the image's own size. The frame's width and height
// are not used.
class WhitePopUpButtonCell {
public:
    static constexpr int kTitleOffset = 3;
    static constexpr int kArrowGap = 7;
    static constexpr int kPopUpArrowOffset = 7;
    static constexpr int kPullDownArrowOffset = 10;

    static QColor titleColor() { return QColor(0x9B, 0x9B, 0x9B); }
    static QFont titleFont(const QFont& base);
    static QString arrowImageName(bool pullsDown);

    // Where the title's box and the arrow go for a frame whose top-left is `origin`.
    static QRect titleRect(const QPoint& origin, const QString& title, const QFont& base);
    static QRect arrowRect(const QPoint& origin, const QString& title, const QFont& base, bool pullsDown);
    // The smallest size that shows the title and the arrow.
    static QSize sizeFor(const QString& title, const QFont& base, bool pullsDown);

    static void drawWithFrame(QPainter& painter, const QRect& frame, const QString& title, const QFont& base,
                              bool pullsDown, qreal devicePixelRatio);
};
