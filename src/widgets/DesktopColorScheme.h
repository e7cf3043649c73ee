#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;
class QVariant;

// The colour scheme the desktop asks applications to use, as the XDG desktop portal publishes it
// (org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light). GNOME and KDE
// publish it there whether or not a Qt platform theme is installed. The first reading is asked for without
// waiting; later changes arrive as the portal announces them. A bus without the portal means no preference.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { NoPreference, Dark, Light };

    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kKey = QStringLiteral("color-scheme");

    // The application passes desktopBus(); tests a bus of their own with a stand-in portal.
    explicit DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    // The session bus, unless a test named another (a bus that is not connected: no preference).
    static QDBusConnection desktopBus();
    static void setDesktopBusForTesting(std::optional<QDBusConnection> bus);

    // Nothing until the portal has answered or failed to.
    std::optional<Preference> preference() const { return preference_; }

    // The portal's value, however many variants wrap it (Settings.Read wraps it twice); anything but 1 or
    // 2 is no preference.
    static Preference fromPortalValue(const QVariant& value);

signals:
    void preferenceChanged(DesktopColorScheme::Preference preference);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void setPreference(Preference preference);

    QDBusConnection bus_;
    std::optional<Preference> preference_;
};
