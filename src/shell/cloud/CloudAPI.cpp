/*
 * Builds requests to the configured base address and passes them to AsyncHttp. The public senders
 * all end in the file-local send(), which reads the address anew for each request and then either
 * queues a failure reply or hands the request over. The time-out is one value shared by all
 * requests and copied into each as it is sent, so setTimeout affects only later ones.
 */
#include "shell/cloud/CloudAPI.h"

#include "platform/analytics/ServiceSettings.h"
#include "platform/net/AsyncHttp.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

const QString CloudAPI::errorDomain = QStringLiteral("DLCloudAPIErrorDomain");

namespace {

// Returning a reference to the local static lets setTimeout write the same value that send()
// reads; it starts as defaultTimeout on first use.
std::chrono::milliseconds& timeout() {
    static std::chrono::milliseconds value = CloudAPI::defaultTimeout;
    return value;
}

void send(const QString& path, const QByteArray& method, const QByteArray& body, bool isJSON,
          CloudAPI::Handler handler, QObject* receiver) {
    // The application object stands in for a missing receiver. It is null too when no application
    // exists, which is why the branch below tests `receiver` again.
    if (!receiver)
        receiver = QCoreApplication::instance();
    const QString host = CloudAPI::host();
    if (host.isEmpty()) {
        // The zero timer keeps the handler from running inside the caller's own call, so callers
        // see the same order as with a real answer. With `receiver` as the timer's context, the
        // call is dropped if that object is destroyed first.
        if (handler && receiver)
            QTimer::singleShot(0, receiver, [handler] {
                HttpTransport::Reply reply;
                reply.error = Error::make(CloudAPI::errorDomain, CloudAPI::NoServerAddress,
                                          QStringLiteral("No address is set for the maker's server."));
                handler(reply);
            });
        return;
    }
    HttpTransport::Request request;
    // Plain joining: no slash is added, so the path has to bring its own, as
    // "/campaign_responses.json" does.
    request.url = QUrl(host + path);
    request.method = method;
    if (isJSON)
        request.headers = {{"Content-Type", "application/json"}};
    request.body = body;
    request.timeout = timeout();
    request.maximumBodyBytes = 1024 * 1024;
    AsyncHttp::send(request, receiver, std::move(handler));
}

} // namespace

QString CloudAPI::host() {
    return ServiceSettings::address(ServiceSettings::serverAddressKey);
}

void CloudAPI::sendJSONRequest(const QString& path, const QByteArray& method, const QJsonObject& body,
                               Handler handler, QObject* receiver) {
    // A JSON object always serialises, so there is no failure to report here.
    send(path, method, QJsonDocument(body).toJson(QJsonDocument::Compact), true, std::move(handler),
         receiver);
}

void CloudAPI::sendJSONRequest(const QString& path, const QByteArray& method, const QJsonObject& body) {
    // The empty handler is what send() tests for: with no address set, not even a failure reply is
    // queued.
    sendJSONRequest(path, method, body, {});
}

void CloudAPI::sendRequest(const QString& path, Handler handler, QObject* receiver) {
    send(path, "GET", {}, false, std::move(handler), receiver);
}

void CloudAPI::logResponse(const QString& response, const QString& campaign, const QString& databaseID,
                           const QString& platform, const QString& ducatelVersion) {
    const QJsonObject entry{{QStringLiteral("campaign_identifier"), campaign},
                            {QStringLiteral("database_id"), databaseID},
                            {QStringLiteral("platform"), platform},
                            {QStringLiteral("response"), response},
                            {QStringLiteral("ducatel_version"), ducatelVersion}};
    sendJSONRequest(QStringLiteral("/campaign_responses.json"), "POST",
                    QJsonObject{{QStringLiteral("campaign_response"), entry}});
}

void CloudAPI::setTimeout(std::chrono::milliseconds value) {
    timeout() = value;
}
