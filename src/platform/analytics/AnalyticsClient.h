#pragma once

#include "platform/analytics/Analytics.h"
#include "platform/net/HttpTransport.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

// The analytics sink of the application: each event is one POST of a JSON array holding
// {"event": name, "properties": {...}} to the analytics service's track address, with the project token,
// the install identifier as "distinct_id" and the time (seconds since 1970) among the properties.
// Sends are fire-and-forget from a pool thread: the caller never waits, a failure or an error page is
// logged (the body cut short, never the token) and the event is dropped; there is no queue and no retry.
//
// What leaves the machine is kept to counts and switches: of the caller's properties only numbers and
// booleans are sent (a text could carry an account, budget or payee name), and nothing names the
// database. Until start() is given both an address and a token nothing is sent at all.
class AnalyticsClient : public Analytics {
public:
    struct Configuration {
        QUrl trackAddress;
        QString projectToken;
        QString distinctID;
        bool isComplete() const { return trackAddress.isValid() && !projectToken.isEmpty(); }
    };

    AnalyticsClient();
    ~AnalyticsClient() override;

    // The one client of the application.
    static AnalyticsClient& shared();
    // The configuration the settings give (ServiceSettings, InstallIdentifier).
    static Configuration configured();

    void start(const Configuration& configuration);
    bool isSending() const { return configuration_.isComplete(); }

    // Callable from any thread.
    void track(const QString& event, const QVariantMap& properties) override;

    // The caller's properties that may leave the machine.
    static QVariantMap sendableProperties(const QVariantMap& properties);
    // The request for one event, made at `secondsSinceEpoch`.
    static HttpTransport::Request request(const Configuration& configuration, const QString& event,
                                          const QVariantMap& properties, qint64 secondsSinceEpoch);

private:
    void send(const QString& event, const QVariantMap& properties);

    Configuration configuration_;
    std::unique_ptr<QObject> receiver_; // lives on the thread the client was made on
};
