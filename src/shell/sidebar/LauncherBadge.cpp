/*
 * Remembers the launcher icon's count in a variable shared by all callers and broadcasts each
 * change on the session bus. setCount clamps and compares the number, stores it, then hands it to
 * sendOnBus or to a test's sender in its place.
 */
#include "shell/sidebar/LauncherBadge.h"

#include "widgets/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace {
qint64 lastCount = 0;
LauncherBadge::Sender testSender = nullptr;

void sendOnBus(qint64 count, bool visible) {
    // The count is not worth waiting for a bus that has not answered yet.
    const std::optional<QDBusConnection> bus = SessionBus::ifReached();
    if (!bus)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/canonical/unity/launcherentry/tovalinder"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    signal << LauncherBadge::applicationURI()
           << QVariantMap{{QStringLiteral("count"), count}, {QStringLiteral("count-visible"), visible}};
    bus->send(signal);
}
} // namespace

void LauncherBadge::setCount(qint64 count) {
    // Clamped before the comparison, so -3 after 0 is no change and sends nothing.
    count = std::max<qint64>(0, count);
    if (count == lastCount)
        return;
    lastCount = count;
    (testSender ? testSender : sendOnBus)(count, count > 0);
}

qint64 LauncherBadge::count() {
    return lastCount;
}

QString LauncherBadge::applicationURI() {
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        name = QStringLiteral("tovalinder");
    if (!name.endsWith(QLatin1String(".desktop")))
        name += QLatin1String(".desktop");
    return QStringLiteral("application://") + name;
}

void LauncherBadge::setSenderForTesting(Sender sender) {
    testSender = sender;
}

void LauncherBadge::resetForTesting() {
    testSender = nullptr;
    lastCount = 0;
}
