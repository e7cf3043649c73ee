/*
 * Sends an event in two steps: request() puts together the complete HTTP request from the
 * settings, or gives none, and logEvent() hands it to AsyncHttp if tracking is on. The split lets
 * a request be looked at without sending anything. logEvent() returns without waiting, and a
 * failure shows up only in the log.
 */
#include "shell/cloud/LogSnag.h"

#include "platform/analytics/ServiceSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/AsyncHttp.h"
#include "shell/cloud/Shared.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<HttpTransport::Request> LogSnag::request(const QString& event, const QString& icon) {
    const QString address = ServiceSettings::address(ServiceSettings::eventLogAddressKey);
    // The address is checked before the token is asked for, so the keyring is left alone while no
    // address is set.
    if (address.isEmpty())
        return std::nullopt;
    const QString token = ServiceSettings::token(ServiceSettings::eventLogTokenName);
    if (token.isEmpty())
        return std::nullopt;
    const QJsonObject entry{
        {QStringLiteral("project"), QStringLiteral("tovalinder")},
        {QStringLiteral("channel"), QStringLiteral("misc")},
        {QStringLiteral("event"), event},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("notify"), true},
        {QStringLiteral("tags"),
         QJsonObject{{QStringLiteral("email"),
                      UserDefaults::standard().stringForKey(ServiceSettings::eventLogEmailTagKey)}}}};
    HttpTransport::Request request;
    request.url = QUrl(address + QStringLiteral("/v1/log"));
    request.method = "POST";
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
    request.body = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    request.maximumBodyBytes = 64 * 1024;
    return request;
}

void LogSnag::logEvent(const QString& event, const QString& icon) {
    // Tested first, so that with tracking off neither the settings nor the token is read.
    if (!Shared::shouldPerformTracking())
        return;
    const std::optional<HttpTransport::Request> outgoing = request(event, icon);
    if (!outgoing)
        return;
    // The event text is captured by value because the reply comes after logEvent() has returned,
    // when the caller's string may be gone.
    AsyncHttp::send(*outgoing, QCoreApplication::instance(), [event](const HttpTransport::Reply& reply) {
        if (const QString problem = AsyncHttp::problem(reply); !problem.isEmpty())
            qInfo().noquote() << QStringLiteral("LogSnag: \"%1\" got %2").arg(event, problem);
    });
}
