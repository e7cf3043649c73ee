/*
 * Draws three named icons with QPainter and keeps each one in a hash for the rest of the run.
 * image() checks the name and calls draw() on the first request. draw() paints the same logical
 * coordinates on canvases of ratio 1 and 2, so the icon has a pixmap for normal and for
 * high-density displays.
 */
#include "planning/scheduled/ScheduledImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int kFlagSide = 16;
constexpr int kWelcomeSide = 128;

// The pixmap has side * ratio pixels while the painter goes on counting in logical units: side 16
// at ratio 2 gives 32 by 32 pixels, still drawn on with coordinates 0 to 16. A new pixmap's
// content is undefined, so it has to be filled.
QPixmap canvas(int side, qreal ratio) {
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawDue(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x48, 0x3B));
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(7.1, 4.4, 1.8, 5), 0.9, 0.9);
    painter.drawEllipse(QRectF(7.1, 10.4, 1.8, 1.8));
}

void drawRecurring(QPainter& painter) {
    QPen pen(QColor(0x9B, 0x9B, 0x9B), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(3, 3, 10, 10);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
    // at 40 degrees, runs for 280 and leaves a gap of 80. The arrow head sits on its start.
    painter.drawArc(ring, 40 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(12.6, 2.4);
    head.lineTo(12.9, 6.4);
    head.lineTo(9.0, 5.6);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9B, 0x9B, 0x9B));
    painter.drawPath(head);
}

void drawWelcome(QPainter& painter) {
    const QColor accent(0x55, 0xB0, 0xE4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
    painter.drawRoundedRect(QRectF(16, 22, 96, 90), 12, 12);
    painter.setBrush(accent);
    QPainterPath top;
    top.addRoundedRect(QRectF(16, 22, 96, 26), 12, 12);
    top.addRect(QRectF(16, 36, 96, 12));
    // The plain rectangle squares off the lower corners of the rounded one. simplified() merges
    // the two, because under the path's default odd-even rule their overlap would stay unfilled.
    painter.drawPath(top.simplified());
    painter.setBrush(QColor(0x6B, 0x6B, 0x70));
    painter.drawRoundedRect(QRectF(38, 14, 8, 20), 4, 4);
    painter.drawRoundedRect(QRectF(82, 14, 8, 20), 4, 4);
    painter.setBrush(QColor(0xC8, 0xC8, 0xCC));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            painter.drawRoundedRect(QRectF(28 + column * 20, 58 + row * 16, 12, 9), 2, 2);
    painter.setBrush(QColor(0xE5, 0x48, 0x3B));
    // Covers the grid cell of column 2, row 1 exactly: 28 + 2 * 20 = 68 and 58 + 1 * 16 = 74.
    painter.drawRoundedRect(QRectF(68, 74, 12, 9), 2, 2);
}

QIcon draw(const QString& name) {
    const bool welcome = name == QLatin1String("WelcomeScheduledIcon");
    const int side = welcome ? kWelcomeSide : kFlagSide;
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap = canvas(side, ratio);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (welcome)
            drawWelcome(painter);
        else if (name == QLatin1String("FlagDue"))
            drawDue(painter);
        else
            drawRecurring(painter);
        // The painter must let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

QIcon ScheduledImages::image(const QString& name) {
    static QHash<QString, QIcon> drawn;
    // draw() takes a name it does not know for the recurring flag, so unknown names have to stop
    // here.
    if (name != QLatin1String("FlagDue") && name != QLatin1String("FlagRecurring") &&
        name != QLatin1String("WelcomeScheduledIcon"))
        return {};
    auto found = drawn.find(name);
    if (found == drawn.end())
        found = drawn.insert(name, draw(name));
    return *found;
}
