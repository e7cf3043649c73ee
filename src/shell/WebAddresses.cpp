#include "shell/WebAddresses.h"

#include "platform/foundation/UserDefaults.h"

#include <QUrlQuery>

namespace {
QUrl setting(const QString& key) {
    const QUrl url(UserDefaults::standard().stringForKey(key).trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}
} // namespace

QUrl WebAddresses::supportPage() {
    QUrl url = setting(kServerKey);
    if (url.isEmpty())
        return url;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/support"));
    return url;
}

QUrl WebAddresses::newsletterPage() {
    return setting(kNewsletterKey);
}

QUrl WebAddresses::reviewPage() {
    QUrl url = setting(kReviewKey);
    if (url.isEmpty())
        return url;
    QUrlQuery query(url);
    if (query.queryItemValue(QStringLiteral("action")).isEmpty())
        query.addQueryItem(QStringLiteral("action"), QStringLiteral("write-review"));
    url.setQuery(query);
    return url;
}
