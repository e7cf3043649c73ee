#pragma once

#include <QString>

// The count shown on the application's launcher icon (the Dock tile badge of the desktop), sent as the
// desktop's launcher-entry signal (com.canonical.Unity.LauncherEntry "Update", which the dock of KDE
// Plasma, Ubuntu's dock and others read). A count of 0 or less clears the badge. Without a session bus it
// does nothing. A count equal to the last one sent is not sent again.
class LauncherBadge {
public:
    static void setCount(qint64 count);
    // The last count given (0 at start).
    static qint64 count();
    // "application://<desktop file>.desktop", the address the signal names.
    static QString applicationURI();

    // Tests: sees each signal that would be sent (count, visible) instead of the bus; nullptr restores it.
    using Sender = void (*)(qint64 count, bool visible);
    static void setSenderForTesting(Sender sender);
    static void resetForTesting();
};
