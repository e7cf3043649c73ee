#include "widgets/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
// A portal that is activated on first use answers within a second; a bus that never answers leaves the
// palette as the platform gave it.
constexpr int kReadTimeoutMs = 3000;

std::optional<QDBusConnection>& testBus() {
    static std::optional<QDBusConnection> bus;
    return bus;
}
} // namespace

QDBusConnection DesktopColorScheme::desktopBus() {
    return testBus() ? *testBus() : QDBusConnection::sessionBus();
}

void DesktopColorScheme::setDesktopBusForTesting(std::optional<QDBusConnection> bus) {
    testBus() = std::move(bus);
}

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) {
        setPreference(Preference::NoPreference);
        return;
    }
    // QtDBus finds the slot's parameter types by name, which needs QDBusVariant registered first.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A change announced meanwhile is newer than this answer.
        if (preference_)
            return;
        setPreference(reply.isError() ? Preference::NoPreference
                                      : fromPortalValue(QVariant::fromValue(reply.value())));
    });
}

DesktopColorScheme::Preference DesktopColorScheme::fromPortalValue(const QVariant& value) {
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() != QMetaType::fromType<uint>() && inner.metaType() != QMetaType::fromType<int>())
        return Preference::NoPreference;
    switch (inner.toUInt()) {
    case 1:
        return Preference::Dark;
    case 2:
        return Preference::Light;
    default:
        return Preference::NoPreference;
    }
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == kNamespace && key == kKey)
        setPreference(fromPortalValue(QVariant::fromValue(value)));
}

void DesktopColorScheme::setPreference(Preference preference) {
    const bool changed = preference_ != preference;
    preference_ = preference;
    if (changed)
        emit preferenceChanged(preference);
}
