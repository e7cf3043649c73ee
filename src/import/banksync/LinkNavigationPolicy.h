#pragma once

#include "import/banksync/LinkNavigation.h"

#include <QHash>
#include <QString>
#include <QUrl>

// What the bank-link web view does with each navigation of the aggregator's hosted link page. The page
// reports its events by navigating to "plaidlink://<event>?<items>"; such a callback is taken only from
// the main frame while that frame shows the configured link host over https, so no other page, frame or
// embedded content can speak for it. The return from a bank's own sign-in page to the maker's server
// resumes the link page; the link page's own https addresses load; other web addresses open in the
// desktop's browser when the main frame or a click asks for them; everything else is refused.
// Pure: the caller carries the decision out.
class LinkNavigationPolicy {
public:
    struct Decision {
        enum class Action { Allow, Cancel, Callback, OpenInBrowser, ResumeWithRedirect };
        Action action = Action::Cancel;
        QString event;                  // Callback: "connected", "exit", "event", ... (may be empty)
        QHash<QString, QString> params; // Callback: the callback's query items
        QUrl url;                       // OpenInBrowser, ResumeWithRedirect: the address
    };

    static inline const QString kCallbackScheme = QStringLiteral("plaidlink");

    // The link host is a host name; the server is the maker's server's base address ("https://host").
    LinkNavigationPolicy(const QString& linkHost, const QString& serverHost);
    Decision decide(const LinkNavigation& navigation) const;

    // Whether the address is the link page's own: https on the link host.
    bool isOnLinkHost(const QUrl& url) const;

    // The query items of the address, name to value; a later item of the same name wins.
    static QHash<QString, QString> getURLParams(const QUrl& url);

    // The link page for a link token ("countryCodes", "token", "isWebview", and after a bank's sign-in
    // page "receivedRedirectUri"); an empty address while no link host is set.
    static QUrl linkURL(const QString& linkHost, const QString& linkToken, const QString& countryCode,
                        const QUrl& redirectUri = QUrl());
    // The link page in update mode, for signing in to a linked bank again.
    static QUrl updateModeURL(const QString& linkHost, const QString& publicToken, const QString& publicKey);

private:
    QString linkHost_;
    QString oauthRedirectPrefix_;
};
