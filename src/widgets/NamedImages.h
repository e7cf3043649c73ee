#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

// The application's own images by name: ":/images/<name>.svg", and the application icon
// ":/icons/tovalinder.svg". All are drawn by hand as SVG, so they are sharp at every size.
class NamedImages {
public:
    static QString path(const QString& name);
    static bool exists(const QString& name);
    // The image drawn at the size in device-independent pixels, for a screen of the given pixel ratio; a
    // null image for a name without an image.
    static QImage image(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);
    // The same with the size in device pixels.
    static QImage imageWithPixelSize(const QString& name, const QSize& pixelSize, qreal devicePixelRatio);
    // The image's own size in device-independent pixels; empty for a name without an image.
    static QSize naturalSize(const QString& name);
    // A one-colour image (the toolbar's) drawn in the palette's button text colour at paint time: it reads
    // in light and dark, greys out when disabled and follows a change of theme with the next repaint.
    static QIcon templateIcon(const QString& name);
    static QIcon applicationIcon();
    static QString applicationIconPath();
};
