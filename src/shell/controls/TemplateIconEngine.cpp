#include "shell/controls/TemplateIconEngine.h"

#include "model/helpers/ImageExtensions.h"
#include "shell/controls/NamedImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

TemplateIconEngine::TemplateIconEngine(const QString& imageName) : m_imageName(imageName) {}

QColor TemplateIconEngine::colorForMode(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::ButtonText);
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
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QPixmap TemplateIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// The size is in device pixels, as QIcon asks for it.
QPixmap TemplateIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) {
    const QImage image = NamedImages::imageWithPixelSize(m_imageName, size, scale);
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(tintWithColor(image, colorForMode(mode)));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QSize TemplateIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return size;
}

QIconEngine* TemplateIconEngine::clone() const {
    return new TemplateIconEngine(m_imageName);
}

QString TemplateIconEngine::key() const {
    return QStringLiteral("TemplateIconEngine");
}

bool TemplateIconEngine::isNull() {
    return !NamedImages::exists(m_imageName);
}
