/*
 * Sends usage events to an analytics service, one HTTP POST each. track() hands an event from
 * another thread over to the thread the client was made on, where send() builds the request from
 * the configuration and the filtered properties; the reply serves just to log a problem. start()
 * sets the configuration, and until that holds an address and a token, track() returns without
 * doing anything.
 */
#include "platform/analytics/AnalyticsClient.h"

#include "platform/analytics/InstallIdentifier.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/net/AsyncHttp.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

AnalyticsClient::AnalyticsClient() : receiver_(std::make_unique<QObject>()) {}

AnalyticsClient::~AnalyticsClient() = default;

// The first caller's thread becomes the one that sends, as the client and its receiver_ are made
// here on first use.
AnalyticsClient& AnalyticsClient::shared() {
    static AnalyticsClient client;
    return client;
}

AnalyticsClient::Configuration AnalyticsClient::configured() {
    Configuration configuration;
    const QString address = ServiceSettings::address(ServiceSettings::analyticsAddressKey);
    // Without an address the token is not looked up and no install identifier is made.
    if (address.isEmpty())
        return configuration;
    configuration.trackAddress = QUrl(address);
    configuration.projectToken = ServiceSettings::token(ServiceSettings::analyticsTokenName);
    configuration.distinctID = InstallIdentifier::value();
    return configuration;
}

void AnalyticsClient::start(const Configuration& configuration) {
    configuration_ = configuration;
}

void AnalyticsClient::track(const QString& event, const QVariantMap& properties) {
    if (!isSending())
        return;
    if (QThread::currentThread() == receiver_->thread()) {
        send(event, properties);
        return;
    }
    // The event and its properties are copied into the call, which runs when the receiver's thread
    // gets back to its event loop.
    QMetaObject::invokeMethod(
        receiver_.get(), [this, event, properties] { send(event, properties); }, Qt::QueuedConnection);
}

void AnalyticsClient::send(const QString& event, const QVariantMap& properties) {
    // A queued event can find the configuration changed since track() tested it.
    if (!isSending())
        return;
    const HttpTransport::Request outgoing =
        request(configuration_, event, properties, QDateTime::currentSecsSinceEpoch());
    AsyncHttp::send(outgoing, receiver_.get(), [event](const HttpTransport::Reply& reply) {
        if (const QString problem = AsyncHttp::problem(reply); !problem.isEmpty())
            qInfo().noquote() << QStringLiteral("Analytics: \"%1\" got %2").arg(event, problem);
    });
}

// Only the listed types pass: rows = 12, synced = true and payee = "Rent" become rows = 12 and
// synced = true. Other types, float among them, are dropped without notice.
QVariantMap AnalyticsClient::sendableProperties(const QVariantMap& properties) {
    QVariantMap sendable;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        switch (it.value().typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            sendable.insert(it.key(), it.value());
            break;
        default:
            break;
        }
    }
    return sendable;
}

// The time is passed in rather than read here, so the same arguments give the same request.
HttpTransport::Request AnalyticsClient::request(const Configuration& configuration, const QString& event,
                                                const QVariantMap& properties, qint64 secondsSinceEpoch) {
    QJsonObject sent = QJsonObject::fromVariantMap(sendableProperties(properties));
    // The service's own keys come last, so that no property of the caller can stand in for them.
    sent.insert(QStringLiteral("token"), configuration.projectToken);
    sent.insert(QStringLiteral("distinct_id"), configuration.distinctID);
    sent.insert(QStringLiteral("time"), secondsSinceEpoch);
    const QJsonObject entry{{QStringLiteral("event"), event}, {QStringLiteral("properties"), sent}};

    HttpTransport::Request request;
    request.url = configuration.trackAddress;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/plain"}};
    request.body = QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact);
    request.timeout = std::chrono::seconds(30);
    request.maximumBodyBytes = 64 * 1024;
    return request;
}
