#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

class QThread;
class QVariant;

// The colour scheme the desktop asks applications to use, as the XDG desktop portal publishes it
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light). GNOME and KDE
// publish it there whether or not a Qt platform theme is installed.
//
// Nothing here waits on the bus on the thread that made the object: the bus is reached, its first
// reading asked for and its changes heard on a thread of the scheme's own, so that a bus that accepts a
// connection and never answers keeps nothing waiting. Changes that come faster than kCoalesceMs apart
// reach this object as one, the last, so that a portal that floods its changes leaves the window idle. A
// bus without the portal, or that cannot be reached, means no preference.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { NoPreference, Dark, Light };

    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kKey = QStringLiteral("color-scheme");

    static constexpr int kCoalesceMs = 100;

    // The application passes desktopBus, which is called on the scheme's own thread.
    using BusConnector = std::function<QDBusConnection()>;
    explicit DesktopColorScheme(BusConnector connectBus, QObject* parent = nullptr);
    // Tests: a bus of their own with a stand-in portal. A bus that is not connected is no preference at
    // once.
    explicit DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);
    // Waits briefly for the scheme's thread; one still reaching the bus is left to end with the process.
    ~DesktopColorScheme() override;

    // The session bus, unless a test named another (a bus that is not connected: no preference). It may
    // wait as long as the bus takes to answer: never call it on the window's thread.
    static QDBusConnection desktopBus();
    static void setDesktopBusForTesting(std::optional<QDBusConnection> bus);

    // Nothing until the portal has answered or failed to.
    std::optional<Preference> preference() const { return preference_; }

    // The portal's value, however many variants wrap it (Settings.Read wraps it twice); anything but 1 or
    // 2 is no preference.
    static Preference fromPortalValue(const QVariant& value);

signals:
    void preferenceChanged(DesktopColorScheme::Preference preference);

private:
    void setPreference(Preference preference);

    QThread* thread_ = nullptr;
    std::optional<Preference> preference_;
};
