#include "widgets/NamedImages.h"

#include "widgets/TemplateIconEngine.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

// The images live in the core library's resources, whose object is only linked when something names it.
static void initImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace {
void registerImages() {
    static const bool registered = (initImageResources(), true);
    Q_UNUSED(registered)
}

QImage render(const QString& path, const QSize& pixelSize, qreal devicePixelRatio) {
    registerImages();
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || pixelSize.isEmpty())
        return QImage();
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
// The images are the program's own and never change: each is parsed and drawn once for each size asked,
// not at every repaint of a toolbar button or a sidebar row.
QImage renderedOnce(const QString& path, const QSize& pixelSize, qreal devicePixelRatio) {
    static QMutex mutex;
    static QCache<QString, QImage> drawn(8 * 1024 * 1024); // bytes
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(path)
                            .arg(pixelSize.width())
                            .arg(pixelSize.height())
                            .arg(devicePixelRatio);
    const QMutexLocker lock(&mutex);
    if (const QImage* image = drawn.object(key))
        return *image;
    const QImage image = render(path, pixelSize, devicePixelRatio);
    drawn.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}
} // namespace

QString NamedImages::path(const QString& name) {
    return QStringLiteral(":/images/%1.svg").arg(name);
}

bool NamedImages::exists(const QString& name) {
    registerImages();
    return !name.isEmpty() && QFile::exists(path(name));
}

QImage NamedImages::image(const QString& name, const QSize& size, qreal devicePixelRatio) {
    return imageWithPixelSize(name, size * devicePixelRatio, devicePixelRatio);
}

QImage NamedImages::imageWithPixelSize(const QString& name, const QSize& pixelSize, qreal devicePixelRatio) {
    if (!exists(name))
        return QImage();
    return renderedOnce(path(name), pixelSize, devicePixelRatio);
}

QSize NamedImages::naturalSize(const QString& name) {
    if (!exists(name))
        return QSize();
    // Asked again as the images are drawn at their size (the status bar's at every start): parsed once.
    static QMutex mutex;
    static QHash<QString, QSize> sizes;
    const QMutexLocker lock(&mutex);
    if (const auto found = sizes.constFind(name); found != sizes.cend())
        return *found;
    const QSize size = QSvgRenderer(path(name)).defaultSize();
    sizes.insert(name, size);
    return size;
}

QIcon NamedImages::templateIcon(const QString& name) {
    return QIcon(new TemplateIconEngine(name));
}

QString NamedImages::applicationIconPath() {
    return QStringLiteral(":/icons/tovalinder.svg");
}

QIcon NamedImages::applicationIcon() {
    registerImages();
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(render(applicationIconPath(), QSize(side, side), 1.0)));
    return icon;
}
