/*
 * Paints a small flag, a pole with a filled triangle, and keeps the finished icon in a table keyed
 * by colour, so it is painted again only for a colour not met before.
 */
#include "planning/budget/BudgetNotesImage.h"

#include "widgets/TrendsDefines.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int kSide = 16;

QIcon draw(const QColor& color) {
    QIcon icon;
    // The pixmaps are 16 and 32 pixels wide, but the device pixel ratio lets both be drawn in the
    // same 16-unit coordinates.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(kSide, kSide) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF top(4.5, 2);
        painter.setPen(QPen(color, 1.5));
        painter.drawLine(top, top + QPointF(0, 12));
        QPainterPath pennant;
        pennant.moveTo(top);
        pennant.lineTo(top + QPointF(9, 3));
        pennant.lineTo(top + QPointF(0, 6));
        pennant.closeSubpath();
        painter.fillPath(pennant, color);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

QIcon BudgetNotesImage::image() {
    // One image per colour: the palette's orange follows the light or dark appearance.
    static QHash<QRgb, QIcon> drawn;
    const QColor color = TrendsDefines::orange();
    auto found = drawn.constFind(color.rgba());
    if (found == drawn.constEnd())
        found = drawn.insert(color.rgba(), draw(color));
    return *found;
}
