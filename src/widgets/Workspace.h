#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's services for addresses: opening one in the application the desktop chooses, and asking
// whether any application would open an address of a scheme. Tests answer both.
class Workspace {
public:
    // Hands the address to the desktop (web pages to the browser, other schemes to their handler);
    // false when the desktop refused.
    static bool openURL(const QUrl& url);
    // The desktop file of the application registered for the address's scheme, or empty when none is.
    static QString applicationForURL(const QUrl& url);

    struct Answerer {
        std::function<bool(const QUrl&)> openURL;
        std::function<QString(const QUrl&)> applicationForURL;
    };
    // Tests: requests go to the answerer instead of the desktop; an empty answerer restores it.
    static void setAnswererForTesting(Answerer answerer);
};
