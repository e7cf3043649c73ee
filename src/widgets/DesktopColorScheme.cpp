#include "widgets/DesktopColorScheme.h"

#include "widgets/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QThread>
#include <QTimer>

namespace {
// A portal that is activated on first use answers within a second; a bus that never answers leaves the
// palette as the platform gave it.
constexpr int kReadTimeoutMs = 3000;
// How long the scheme's end waits for its thread; one held by a bus that does not answer is let go.
constexpr int kStopWaitMs = 500;

std::optional<QDBusConnection>& testBus() {
    static std::optional<QDBusConnection> bus;
    return bus;
}
} // namespace

// Lives on the scheme's own thread: reaches the bus, asks for the first reading, hears the portal's
// changes, and hands them on: the first at once, later ones at most once per kCoalesceMs, the last one
// heard.
class DesktopSettingsListener : public QObject {
    Q_OBJECT
public:
    explicit DesktopSettingsListener(DesktopColorScheme::BusConnector connectBus)
        : connectBus_(std::move(connectBus)) {
        coalesce_.setParent(this); // moves to the scheme's thread with the listener
        coalesce_.setSingleShot(true);
        coalesce_.setInterval(DesktopColorScheme::kCoalesceMs);
        connect(&coalesce_, &QTimer::timeout, this, [this] {
            if (pending_)
                handOn();
        });
    }

    // On the scheme's thread, once.
    void listen() {
        bus_ = connectBus_();
        if (!bus_->isConnected()) {
            take(DesktopColorScheme::Preference::NoPreference);
            return;
        }
        // QtDBus finds the slot's parameter types by name, which needs QDBusVariant registered first.
        qRegisterMetaType<QDBusVariant>();
        bus_->connect(DesktopColorScheme::kService, DesktopColorScheme::kPath, DesktopColorScheme::kInterface,
                      QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read =
            QDBusMessage::createMethodCall(DesktopColorScheme::kService, DesktopColorScheme::kPath,
                                           DesktopColorScheme::kInterface, QStringLiteral("Read"));
        read << DesktopColorScheme::kNamespace << DesktopColorScheme::kKey;
        auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(read, kReadTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            // A change announced meanwhile is newer than this answer.
            if (heard_)
                return;
            take(reply.isError() ? DesktopColorScheme::Preference::NoPreference
                                 : DesktopColorScheme::fromPortalValue(QVariant::fromValue(reply.value())));
        });
    }

signals:
    void preferenceHeard(DesktopColorScheme::Preference preference);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group != DesktopColorScheme::kNamespace || key != DesktopColorScheme::kKey)
            return;
        heard_ = true;
        take(DesktopColorScheme::fromPortalValue(QVariant::fromValue(value)));
    }

private:
    void take(DesktopColorScheme::Preference preference) {
        latest_ = preference;
        pending_ = true;
        if (!coalesce_.isActive())
            handOn();
    }
    void handOn() {
        pending_ = false;
        coalesce_.start();
        if (handedOn_ != latest_) {
            handedOn_ = latest_;
            emit preferenceHeard(latest_);
        }
    }

    DesktopColorScheme::BusConnector connectBus_;
    std::optional<QDBusConnection> bus_;
    QTimer coalesce_;
    bool heard_ = false; // a change came, newer than any first reading
    bool pending_ = false;
    DesktopColorScheme::Preference latest_ = DesktopColorScheme::Preference::NoPreference;
    std::optional<DesktopColorScheme::Preference> handedOn_;
};

QDBusConnection DesktopColorScheme::desktopBus() {
    return testBus() ? *testBus() : SessionBus::reach();
}

void DesktopColorScheme::setDesktopBusForTesting(std::optional<QDBusConnection> bus) {
    testBus() = std::move(bus);
}

DesktopColorScheme::DesktopColorScheme(BusConnector connectBus, QObject* parent) : QObject(parent) {
    qRegisterMetaType<DesktopColorScheme::Preference>();
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("DesktopColorScheme"));
    auto* listener = new DesktopSettingsListener(std::move(connectBus));
    listener->moveToThread(thread_);
    connect(thread_, &QThread::started, listener, &DesktopSettingsListener::listen);
    connect(thread_, &QThread::finished, listener, &QObject::deleteLater);
    connect(listener, &DesktopSettingsListener::preferenceHeard, this, &DesktopColorScheme::setPreference,
            Qt::QueuedConnection);
    thread_->start();
}

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : DesktopColorScheme([bus] { return bus; }, parent) {
    if (!bus.isConnected())
        setPreference(Preference::NoPreference);
}

DesktopColorScheme::~DesktopColorScheme() {
    thread_->quit();
    if (thread_->wait(kStopWaitMs))
        delete thread_;
    // Otherwise the bus still holds the thread: it and its listener are left to end with the process, as
    // a running thread cannot be destroyed.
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

void DesktopColorScheme::setPreference(Preference preference) {
    const bool changed = preference_ != preference;
    preference_ = preference;
    if (changed)
        emit preferenceChanged(preference);
}

#include "DesktopColorScheme.moc"
