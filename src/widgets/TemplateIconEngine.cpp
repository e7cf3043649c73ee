/*
 * Draws a named image tinted in a palette colour chosen by the icon's mode. paint() and pixmap()
 * both end in scaledPixmap(), which asks colorForMode() for the current colour, looks in the
 * application-wide pixmap cache and renders only on a miss. The engine itself stores just the
 * image name, so a palette change needs no reset here: the new colour leads to another cache key.
 */
#include "widgets/TemplateIconEngine.h"

#include "model/helpers/ImageExtensions.h"
#include "widgets/NamedImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

TemplateIconEngine::TemplateIconEngine(const QString& imageName) : m_imageName(imageName) {}

namespace {
// Dark palettes often give disabled text nearly half the normal text's contrast, which beside the
// normal images of a toolbar hardly reads as disabled.
QColor dimmed(const QPalette& palette) {
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const QColor normal = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    const auto channel = [](const QColor& color, int index) {
        return index == 0 ? color.redF() : index == 1 ? color.greenF() : color.blueF();
    };
    // Projects the disabled colour onto the line from background to normal text; reach / span is
    // the fraction of the way it gets. On white with black text, a disabled grey of 0.5 gives 1.5
    // / 3 = 0.5.
    qreal reach = 0; // how far the disabled colour lies from the background towards the normal one
    qreal span = 0;
    for (int index = 0; index < 3; ++index) {
        const qreal toNormal = channel(normal, index) - channel(background, index);
        reach += (channel(disabled, index) - channel(background, index)) * toNormal;
        span += toNormal * toNormal;
    }
    // A span of zero means that text and background have the same colour; testing it first avoids
    // dividing by zero.
    if (span <= 0 || reach / span <= TemplateIconEngine::kMostDisabledContrast)
        return disabled;
    // Mixes a new colour at the limit: for white, black and a disabled grey of 0.5, each channel
    // becomes 1 - 0.35 = 0.65.
    const qreal t = TemplateIconEngine::kMostDisabledContrast;
    return QColor::fromRgbF(
        float(channel(background, 0) + t * (channel(normal, 0) - channel(background, 0))),
        float(channel(background, 1) + t * (channel(normal, 1) - channel(background, 1))),
        float(channel(background, 2) + t * (channel(normal, 2) - channel(background, 2))));
}
} // namespace

QColor TemplateIconEngine::colorForMode(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return dimmed(palette);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return palette.color(QPalette::Active, QPalette::ButtonText);
}

void TemplateIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The rectangle is in logical pixels and scaledPixmap() wants device pixels: 16x16 at a ratio
    // of 2 asks for 32x32.
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QPixmap TemplateIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// The size is in device pixels, as QIcon asks for it.
// Kept by colour, so that a change of theme or of the icon's mode draws it anew.
QPixmap TemplateIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) {
    const QColor color = colorForMode(mode);
    // Whatever changes the rendered pixels has to be part of this key, or the cache would return a
    // wrong pixmap. The mode counts only through its colour, so modes of equal colour share an
    // entry.
    const QString key = QStringLiteral("TemplateIcon|%1|%2x%3|%4|%5")
                            .arg(m_imageName)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(scale)
                            .arg(color.rgba(), 0, 16);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage image = NamedImages::imageWithPixelSize(m_imageName, size, scale);
    // A failed rendering is not cached, so the next request tries again.
    if (image.isNull())
        return QPixmap();
    pixmap = QPixmap::fromImage(tintWithColor(image, color));
    // Makes a 32-pixel pixmap at scale 2 measure 16 logical pixels. It is set before the insert so
    // that cached copies carry it too.
    pixmap.setDevicePixelRatio(scale);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QSize TemplateIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return size;
}

QIconEngine* TemplateIconEngine::clone() const {
    // The name is the whole state; the pixmaps lie in the shared cache, so the copy finds them as
    // well.
    return new TemplateIconEngine(m_imageName);
}

QString TemplateIconEngine::key() const {
    return QStringLiteral("TemplateIconEngine");
}

bool TemplateIconEngine::isNull() {
    return !NamedImages::exists(m_imageName);
}
