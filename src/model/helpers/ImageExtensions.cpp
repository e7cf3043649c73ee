#include "model/helpers/ImageExtensions.h"

#include "platform/foundation/Assert.h"

#include <QPainter>
#include <QTransform>

QImage rotateBy(const QImage& image, float degrees) {
    DL_ASSERT(degrees == 90.0f || degrees == 180.0f || degrees == 270.0f,
              "Only perpendicular rotations are supported");
    // Qt's y axis points down, so a counter-clockwise turn on screen is a negative angle here.
    return image.transformed(QTransform().rotate(-qreal(degrees)));
}

QImage tintWithColor(const QImage& image, const std::optional<QColor>& color) {
    if (!color)
        return image.copy();
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), *color);
    painter.end();
    return tinted;
}
