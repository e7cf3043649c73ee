#include "shell/StartWarmUp.h"

#include "model/CurrencyFormatter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/Decimal.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QThreadPool>
#include <QVariant>

#include <fontconfig/fontconfig.h>

void StartWarmUp::beginWithoutDisplay() {
    // Fontconfig's configuration files and font caches, which Qt's font list reads first; they need no
    // display, so they are read while the application connects to it.
    QThreadPool::globalInstance()->start([] { FcInit(); });
    QThreadPool::globalInstance()->start([] {
        Clock::localTimeZone();
        CurrencyFormatter money;
        money.stringForObjectValue(QVariant::fromValue(Decimal()));
        DateText(DateText::Form::Medium).text(Date());
    });
}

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
