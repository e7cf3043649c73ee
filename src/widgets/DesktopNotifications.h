#pragma once

#include <QString>

#include <functional>

// The desktop's notifications (the freedesktop.org notification service on the session bus): a short
// title and a line of text shown by the desktop outside the application's windows. Sent without waiting
// for an answer; without a session bus nothing is shown and nothing fails. Texts are plain: markup
// characters are escaped before they reach a server that reads markup.
class DesktopNotifications {
public:
    // False when there is no session bus to send on.
    static bool notify(const QString& title, const QString& body);

    // Tests: sees each notification instead of the bus; an empty function restores the bus.
    using Sender = std::function<void(const QString& title, const QString& body)>;
    static void setSenderForTesting(Sender sender);
};
