/*
 * Each navigation goes through a fixed order of tests: the callback scheme, the return from a
 * bank's sign-in page, the link page's own addresses, then other web addresses. The first test
 * that matches settles the matter and returns even when its further conditions fail, so a refused
 * callback cannot reach a later, wider test. A decision starts as Cancel, which is what remains
 * when no branch sets another action. The static builders at the end make the addresses that the
 * link page is opened with.
 */
#include "import/banksync/LinkNavigationPolicy.h"

#include <QStringList>
#include <QUrlQuery>

namespace {
const QString kHttps = QStringLiteral("https");
const QString kHttp = QStringLiteral("http");

// The link page with the items as its query, each name and value percent-encoded in full, so that a
// value holding "&", "=" or "#" (a redirect address) stays one value.
QUrl linkPage(const QString& linkHost, const QList<std::pair<QString, QString>>& items) {
    QUrl url;
    url.setScheme(kHttps);
    url.setHost(linkHost.trimmed());
    url.setPath(QStringLiteral("/link/v2/stable/link.html"));
    QStringList parts;
    for (const auto& [name, value] : items)
        parts.append(
            QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    // The parts are already encoded, so the only bare "&" and "=" are the separators: a value
    // "a&b" stands here as "a%26b".
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}
} // namespace

// An empty server leaves the prefix empty, and decide() must test for that, since every address
// starts with an empty string.
LinkNavigationPolicy::LinkNavigationPolicy(const QString& linkHost, const QString& serverHost)
    : linkHost_(linkHost.trimmed().toLower()),
      oauthRedirectPrefix_(serverHost.isEmpty()
                               ? QString()
                               : serverHost + QStringLiteral("/plaid/oath_redirect?oauth_state_id=")) {}

bool LinkNavigationPolicy::isOnLinkHost(const QUrl& url) const {
    return !linkHost_.isEmpty() && url.scheme() == kHttps && url.host().toLower() == linkHost_ &&
           url.userInfo().isEmpty();
}

LinkNavigationPolicy::Decision LinkNavigationPolicy::decide(const LinkNavigation& navigation) const {
    using Action = Decision::Action;
    const QUrl& url = navigation.url;
    const QString scheme = url.scheme().toLower();
    Decision decision;
    if (scheme == kCallbackScheme) {
        // A callback from a subframe, or from a page off the link host, leaves the action at
        // Cancel.
        if (navigation.isMainFrame && isOnLinkHost(navigation.pageUrl)) {
            decision.action = Action::Callback;
            decision.event = url.host();
            decision.params = getURLParams(url);
        }
        return decision;
    }
    // This comes before the web test, which would send the main frame's return to the desktop's
    // browser.
    if (!oauthRedirectPrefix_.isEmpty() && url.toString().startsWith(oauthRedirectPrefix_)) {
        if (navigation.isMainFrame) {
            decision.action = Action::ResumeWithRedirect;
            decision.url = url;
        }
        return decision;
    }
    // Browsers use these two addresses for empty and inline frames, so they load in any frame.
    if (isOnLinkHost(url) || url == QUrl(QStringLiteral("about:blank")) ||
        url == QUrl(QStringLiteral("about:srcdoc"))) {
        decision.action = Action::Allow;
        return decision;
    }
    // Plain http on the link host also ends here, because isOnLinkHost() wants https. A subframe
    // that loads another site without a click stays cancelled.
    if ((scheme == kHttps || scheme == kHttp) && !url.host().isEmpty() &&
        (navigation.isMainFrame || navigation.isLinkClick)) {
        decision.action = Action::OpenInBrowser;
        decision.url = url;
    }
    return decision;
}

QHash<QString, QString> LinkNavigationPolicy::getURLParams(const QUrl& url) {
    QHash<QString, QString> params;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        params.insert(name, value);
    return params;
}

QUrl LinkNavigationPolicy::linkURL(const QString& linkHost, const QString& linkToken,
                                   const QString& countryCode, const QUrl& redirectUri) {
    if (linkHost.trimmed().isEmpty())
        return {};
    QList<std::pair<QString, QString>> items{{QStringLiteral("countryCodes"), countryCode},
                                             {QStringLiteral("token"), linkToken},
                                             {QStringLiteral("isWebview"), QStringLiteral("true")}};
    // linkPage() encodes this address once more, so its own query travels inside the one value and
    // a single decoding gives the address back.
    if (!redirectUri.isEmpty())
        items.append({QStringLiteral("receivedRedirectUri"), redirectUri.toString(QUrl::FullyEncoded)});
    return linkPage(linkHost, items);
}

QUrl LinkNavigationPolicy::updateModeURL(const QString& linkHost, const QString& publicToken,
                                         const QString& publicKey) {
    if (linkHost.trimmed().isEmpty())
        return {};
    return linkPage(linkHost, {{QStringLiteral("token"), publicToken},
                               {QStringLiteral("key"), publicKey},
                               {QStringLiteral("env"), QStringLiteral("production")},
                               {QStringLiteral("apiVersion"), QStringLiteral("v2")},
                               {QStringLiteral("product"), QStringLiteral("transactions")},
                               {QStringLiteral("clientName"), QStringLiteral("Tovalinder")},
                               {QStringLiteral("isMobile"), QStringLiteral("true")},
                               {QStringLiteral("isWebview"), QStringLiteral("true")}});
}
