#pragma once

#include <QString>
#include <QUrl>

// The web pages the menus and the sidebar open, each from a setting. The shipped settings are empty, and
// a page without an address is not offered (its command is disabled, its sidebar row not shown).
class WebAddresses {
public:
    // The maker's web site (the setting the onboarding window opens too); the support page is its path
    // "/support".
    static inline const QString kServerKey = QStringLiteral("TLMakerWebSiteAddress");
    static inline const QString kNewsletterKey = QStringLiteral("TLNewsletterAddress");
    // The application's store page (the setting the review plea reads); the review page is its
    // write-review form (query "action=write-review").
    static inline const QString kReviewKey = QStringLiteral("TLReviewAddress");
    // The maker's support address for mail, without the scheme ("help@example.org").
    static inline const QString kSupportMailKey = QStringLiteral("TLSupportMailAddress");

    // Empty when the setting is empty or not an absolute address.
    static QUrl supportPage();
    static QUrl newsletterPage();
    static QUrl reviewPage();
    // "mailto:" the support address; empty without one.
    static QUrl supportMail();
    // The web site's page of the phone edition: its path "/" with the query "source=mac".
    static QUrl phoneEditionPage();
};
