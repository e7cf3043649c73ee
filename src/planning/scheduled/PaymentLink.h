#pragma once

#include <QString>
#include <QUrl>

// The address a scheduled item's payment link opens. A stored link is the user's text (or another
// computer's), so it opens only as a web page: one that begins with "http://" or "https://" (in any case)
// opens as stored; one without a scheme is taken as a secure web address ("https://" put in front); one of
// any other scheme ("file:", "javascript:", "mailto:") or one that is no address at all opens nothing.
class PaymentLink {
public:
    // An invalid address when the link must not be opened.
    static QUrl openableURL(const QString& paymentURL);
};
