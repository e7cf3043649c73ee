#pragma once

#include <QString>

// Facts about the build and the system that the senders of analytics and the downloads ask for.
class Shared {
public:
    // The one switch of analytics and event-log sending; on in this build (what is sent still waits on
    // the services' settings).
    static constexpr bool shouldPerformTracking() { return true; }
    // The operating system's version as "major.minor" ("24.4", "12.0").
    static QString systemVersion();
    // The same, from a version text as the system reports it; "0.0" when it holds no number.
    static QString majorMinor(const QString& versionText);
};
