#include "widgets/DesktopNotifications.h"

#include "widgets/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {
DesktopNotifications::Sender& testSender() {
    static DesktopNotifications::Sender sender;
    return sender;
}

QString escaped(const QString& text) {
    QString plain = text;
    plain.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    plain.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    plain.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return plain;
}
} // namespace

bool DesktopNotifications::notify(const QString& title, const QString& body) {
    if (testSender()) {
        testSender()(title, body);
        return true;
    }
    // A bus that has not answered yet is not waited for: the reminder is not shown on the desktop.
    const std::optional<QDBusConnection> bus = SessionBus::ifReached();
    if (!bus)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("tovalinder") << escaped(title)
         << escaped(body) << QStringList() << QVariantMap() << int(-1);
    // No answer is awaited: a desktop without the service simply shows nothing.
    return bus->send(call);
}

void DesktopNotifications::setSenderForTesting(Sender sender) {
    testSender() = std::move(sender);
}
