/*
 * Starts a private message bus and puts a settings object on it for tests to talk to. A test takes
 * connections from the bus and hands one to the portal object, whose colour scheme then reaches
 * clients by Read or by SettingChanged. Both announce() and flood() store the value they end on
 * before a signal leaves, so a Read prompted by the last signal agrees with it.
 */
#include "support/StandInPortal.h"

#include <QDBusMessage>

#include <thread>

namespace test {

PrivateBus::PrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000))
        return;
    // At most 100 waits of 50 ms, about 5 s; without a line by then the address stays empty and
    // isRunning() answers false.
    for (int wait = 0; wait < 100 && !daemon_.canReadLine(); ++wait)
        daemon_.waitForReadyRead(50);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& role) {
    // Qt returns the existing connection for a name already in use, so the counter keeps names
    // apart: "app" twice on a new bus gives "app1" and "app2".
    return QDBusConnection::connectToBus(address_, role + QString::number(++connections_));
}

StandInPortal::StandInPortal(QDBusConnection connection, uint colorScheme)
    : connection_(std::move(connection)), colorScheme_(colorScheme) {
    qRegisterMetaType<QDBusVariant>();
    published_ =
        connection_.isConnected() &&
        connection_.registerObject(DesktopColorScheme::kPath, this,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
        connection_.registerService(DesktopColorScheme::kService);
}

StandInPortal::~StandInPortal() {
    connection_.unregisterObject(DesktopColorScheme::kPath);
    connection_.unregisterService(DesktopColorScheme::kService);
    QDBusConnection::disconnectFromBus(connection_.name());
}

void StandInPortal::announce(uint colorScheme) {
    colorScheme_ = colorScheme;
    announceOther(DesktopColorScheme::kKey, colorScheme);
}

void StandInPortal::announceOther(const QString& key, uint value) {
    emit SettingChanged(DesktopColorScheme::kNamespace, key, QDBusVariant(QVariant::fromValue(value)));
}

void StandInPortal::flood(int changes, uint last) {
    colorScheme_ = last;
    std::thread sender([this, changes, last] {
        for (int i = 0; i < changes; ++i) {
            // Counted from the end so that the final signal carries `last`: 4 changes with last 1
            // send 2, 1, 2, 1. As 3 - last swaps 1 and 2, `last` has to be one of them.
            const uint value = (changes - 1 - i) % 2 == 0 ? last : 3 - last;
            QDBusMessage signal = QDBusMessage::createSignal(
                DesktopColorScheme::kPath, DesktopColorScheme::kInterface, QStringLiteral("SettingChanged"));
            signal << DesktopColorScheme::kNamespace << DesktopColorScheme::kKey
                   << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
            connection_.send(signal);
        }
    });
    sender.join();
}

QDBusVariant StandInPortal::Read(const QString& group, const QString& key) {
    ++reads_;
    const QVariant value = group == DesktopColorScheme::kNamespace && key == DesktopColorScheme::kKey
                               ? QVariant::fromValue(colorScheme_)
                               : QVariant::fromValue(QString());
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
}

} // namespace test
