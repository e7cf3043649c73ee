#include "shell/StartWarmUp.h"

#include "platform/text/NumberFormatter.h"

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
        // ICU reads the character sets of its currency spacing once, for the first amount written.
        NumberFormatter amounts(NumberFormatter::Style::Currency, QStringLiteral("en_US"));
        amounts.setCurrencyCode(QStringLiteral("USD"));
        amounts.stringFromNumber(Decimal(1));
    });
}
