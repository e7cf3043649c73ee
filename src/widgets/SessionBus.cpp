#include "widgets/SessionBus.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QList>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
std::atomic<bool> reached = false;

enum class Answer { Answers, Mute, NotAsked };

// The value of one key of an address entry ("unix:path=/run/user/1000/bus,guid=..."), unescaped.
std::optional<QByteArray> addressValue(const QByteArray& entry, const QByteArray& key) {
    const qsizetype colon = entry.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    for (const QByteArray& pair : entry.mid(colon + 1).split(','))
        if (pair.startsWith(key + '='))
            return QByteArray::fromPercentEncoding(pair.mid(key.size() + 1));
    return std::nullopt;
}

// Whether the local socket the entry names says anything within the wait: a bus daemon rejects an empty
// authentication at once, listing the ways it takes. A socket that refuses the connection or closes it
// has answered too: connecting fails at once then, which is no wait.
Answer askLocalSocket(const QByteArray& entry, int waitMs) {
    if (!entry.startsWith("unix:"))
        return Answer::NotAsked;
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (const std::optional<QByteArray> path = addressValue(entry, "path")) {
        if (path->size() >= qsizetype(sizeof(place.sun_path)))
            return Answer::NotAsked;
        std::memcpy(place.sun_path, path->constData(), path->size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + path->size() + 1);
    } else if (const std::optional<QByteArray> name = addressValue(entry, "abstract")) {
        if (name->size() + 1 >= qsizetype(sizeof(place.sun_path)))
            return Answer::NotAsked;
        std::memcpy(place.sun_path + 1, name->constData(), name->size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name->size());
    } else {
        return Answer::NotAsked;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return Answer::NotAsked;
    QElapsedTimer waited;
    waited.start();
    Answer answer = Answer::Answers;
    const auto wait = [&](short events) {
        pollfd ready{socket, events, 0};
        const int left = int(std::max<qint64>(0, waitMs - waited.elapsed()));
        int result = 0;
        do
            result = ::poll(&ready, 1, left);
        while (result < 0 && errno == EINTR);
        return result > 0;
    };
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&place), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            ::close(socket);
            return Answer::Answers; // refused at once
        }
        if (!wait(POLLOUT)) {
            ::close(socket);
            return Answer::Mute;
        }
    }
    static const char kEmptyAuthentication[] = "\0AUTH\r\n";
    if (::send(socket, kEmptyAuthentication, sizeof kEmptyAuthentication - 1, MSG_NOSIGNAL) < 0)
        answer = Answer::Answers; // closed at once
    else if (!wait(POLLIN))
        answer = Answer::Mute;
    ::close(socket);
    return answer;
}
} // namespace

bool SessionBus::answers(const QByteArray& address, int waitMs) {
    bool anyAsked = false;
    for (const QByteArray& entry : address.split(';')) {
        if (entry.isEmpty())
            continue;
        switch (askLocalSocket(entry, waitMs)) {
        case Answer::Answers:
        case Answer::NotAsked:
            return true;
        case Answer::Mute:
            anyAsked = true;
            break;
        }
    }
    return !anyAsked;
}

bool SessionBus::setAsideIfMute(int waitMs) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || answers(address, waitMs))
        return false;
    qWarning().noquote() << QStringLiteral("WARNING: the session bus did not answer within %1 ms; this run "
                                           "goes without it (the desktop's colour scheme, notifications)")
                                .arg(waitMs);
    // Qt keeps the first session bus it makes for the whole run, a failed one too: made from an address
    // that fails at once, it stands for the mute one. Programs this one starts get the address unchanged.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QDBusConnection::sessionBus();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

QDBusConnection SessionBus::reach() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        reached = true;
    return bus;
}

std::optional<QDBusConnection> SessionBus::ifReached() {
    // Qt keeps the session bus once made: asked again, it answers at once.
    if (!reached)
        return std::nullopt;
    return QDBusConnection::sessionBus();
}
