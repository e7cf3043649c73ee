#pragma once

#include <QString>
#include <QUrl>

// The web pages the menus and the sidebar open, each from a setting. The shipped settings are empty, and
// a page without an address is not offered (its command is disabled, its sidebar row not shown).
class WebAddresses {
public:
    // The maker's web server (the same setting the currency list is fetched from); the support page is
    // its path "/support".
    static inline const QString kServerKey = QStringLiteral("DLMakerWebServerAddress");
    static inline const QString kNewsletterKey = QStringLiteral("DLNewsletterPageAddress");
    // The application's write-review page in the store (its query is "action=write-review").
    static inline const QString kReviewKey = QStringLiteral("DLReviewPageAddress");

    // Empty when the setting is empty or not an absolute address.
    static QUrl supportPage();
    static QUrl newsletterPage();
    static QUrl reviewPage();
};
