#pragma once

#include <QByteArray>
#include <QDBusConnection>

#include <optional>

// The desktop session's bus, without the window's thread ever waiting on it for long. Connecting to a bus
// that accepts the connection and never answers waits for as long as the bus takes, and Qt itself connects
// on the window's thread (its accessibility bridge does, as the first widgets are made). So, before any
// widget, the bus is asked once, with a bounded wait, whether it answers at all; a bus that does not is
// set aside for the run, so that every connection to it fails at once. Our own uses reach it on a thread
// of their own (reach()) and use it on the window's thread only once it is there (ifReached()).
class SessionBus {
public:
    static constexpr int kAnswerWaitMs = 1000;

    // Asks the bus of the environment for its first word (the reply to an empty authentication), waiting
    // at most `waitMs`; when none comes, the session bus of this run is one that is not connected, and
    // the environment is left as it was. Call it before the first widget, once. False when the bus was set
    // aside.
    static bool setAsideIfMute(int waitMs = kAnswerWaitMs);
    // Whether a bus at the D-Bus address (one or several places, ";" apart) answers, waiting at most
    // `waitMs` for each place: true unless every place it names is a local socket that takes the
    // connection and says nothing. Places of other kinds are not asked.
    static bool answers(const QByteArray& address, int waitMs);

    // Connects to the session bus, waiting for it: call it on a thread of its own. Later calls give the
    // same connection at once.
    static QDBusConnection reach();
    // The session bus once reach() has connected to it; nothing before that or when it could not be
    // reached. Never waits.
    static std::optional<QDBusConnection> ifReached();
};
