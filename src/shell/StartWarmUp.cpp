#include "shell/StartWarmUp.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QThreadPool>

void StartWarmUp::begin() {
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        // The application's font, its fallbacks and its shaping, as the first label measured asks.
        QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("Tovalinder"));
        // Asking which plugin reads a named format loads every image plugin, as the style's first icon
        // file does.
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing, "png").canRead();
    });
}
