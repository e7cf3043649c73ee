/*
 * Reduces a stored link to a web URL or to an empty QUrl: the text is trimmed, sorted by its
 * prefix, completed where it has no scheme, and then parsed and checked in the same way for both
 * cases.
 */
#include "planning/scheduled/PaymentLink.h"

#include <QRegularExpression>

QUrl PaymentLink::openableURL(const QString& paymentURL) {
    const QString text = paymentURL.trimmed();
    if (text.isEmpty())
        return {};
    QString address = text;
    const bool web = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!web) {
        // "scheme:" that is not a host and port ("example.com:8080/pay" has none).
        static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:(?![0-9])"));
        if (otherScheme.match(text).hasMatch())
            return {};
        address = QStringLiteral("https://") + text;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}
