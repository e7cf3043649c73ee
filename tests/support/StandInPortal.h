#pragma once

#include "widgets/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>

#include <memory>

namespace test {

// A D-Bus daemon of the test's own, so that no test reads or disturbs the desktop it runs on.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon could not start (scripts/setup installs it).
    bool isRunning() const { return !address_.isEmpty(); }
    // Its D-Bus address.
    QString address() const { return address_; }
    // A new connection to the bus, named after its role.
    QDBusConnection connect(const QString& role);

private:
    QProcess daemon_;
    QString address_;
    int connections_ = 0;
};

// The settings interface of the XDG desktop portal with the one value the application reads. Read answers
// it wrapped twice, as the portal's Read does; announce() sends SettingChanged as the portal does when the
// person changes the desktop's appearance.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Published on `connection` under the portal's name and path until destroyed.
    StandInPortal(QDBusConnection connection, uint colorScheme);
    ~StandInPortal() override;

    bool isPublished() const { return published_; }
    int reads() const { return reads_; }
    void announce(uint colorScheme);
    void announceOther(const QString& key, uint value);
    // `changes` announcements as fast as the bus takes them, sent from a thread of their own so that the
    // caller's thread stays the application's alone: dark and light by turns, the last one `last`.
    // Returns once all are sent.
    void flood(int changes, uint last);

public slots:
    QDBusVariant Read(const QString& group, const QString& key);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection connection_;
    uint colorScheme_;
    int reads_ = 0;
    bool published_ = false;
};

} // namespace test
