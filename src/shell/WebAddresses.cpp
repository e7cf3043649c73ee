/*
 * Builds each address from the user defaults at every call, so nothing is cached here. Web
 * settings go through one check that turns unusable text into an empty QUrl, which callers return
 * unchanged.
 */
#include "shell/WebAddresses.h"

#include "platform/foundation/UserDefaults.h"
#include "shell/prompts/ReviewPleadController.h"

namespace {
// Text without a scheme counts as relative and gives an empty address.
QUrl setting(const QString& key) {
    const QUrl url(UserDefaults::standard().stringForKey(key).trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}
} // namespace

QUrl WebAddresses::supportPage() {
    QUrl url = setting(kServerKey);
    if (url.isEmpty())
        return url;
    // A path of "/app//" becomes "/app/support"; "/" or no path becomes "/support".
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
    // One address for the sidebar's link, the menu command and the review plea.
    if (setting(kReviewKey).isEmpty())
        return QUrl();
    return ReviewPleadController::writeReviewURL();
}

QUrl WebAddresses::supportMail() {
    // Not read through setting(), which would refuse a mail address for its missing scheme.
    const QString address = UserDefaults::standard().stringForKey(kSupportMailKey).trimmed();
    if (address.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

QUrl WebAddresses::phoneEditionPage() {
    QUrl url = setting(kServerKey);
    if (url.isEmpty())
        return url;
    // Replaces the path of the setting, whereas supportPage extends it.
    url.setPath(QStringLiteral("/"));
    url.setQuery(QStringLiteral("source=mac"));
    return url;
}
