#pragma once

#include "platform/net/HttpTransport.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// The client of the maker's server: JSON over HTTPS, each request standing alone. The base address is
// the setting ServiceSettings::serverAddressKey; paths are appended to it as they are given. While it is
// empty, which is the shipped default, nothing is sent and a handler gets a failure reply at once (on the
// next turn of the event loop).
//
// Requests go out from a pool thread; the handler runs on the receiver's thread (the main thread) and is
// dropped when the receiver is gone. The window never waits for an answer; a request that gets none
// within the time-out ends as a failure reply.
class CloudAPI {
public:
    using Handler = std::function<void(const HttpTransport::Reply& reply)>;
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);

    // The base address; empty when none is set.
    static QString host();
    static bool isConfigured() { return !host().isEmpty(); }

    // The header "Content-Type: application/json" and the body as compact JSON. `receiver` null: the
    // application object.
    static void sendJSONRequest(const QString& path, const QByteArray& method, const QJsonObject& body,
                                Handler handler, QObject* receiver = nullptr);
    // The same; the answer is ignored.
    static void sendJSONRequest(const QString& path, const QByteArray& method, const QJsonObject& body);
    // A GET of the path.
    static void sendRequest(const QString& path, Handler handler, QObject* receiver = nullptr);
    // POST "/campaign_responses.json"; the answer is ignored.
    static void logResponse(const QString& response, const QString& campaign, const QString& databaseID,
                            const QString& platform, const QString& ducatelVersion);

    // Tests: the time-out (the transport is AsyncHttp's shared one).
    static void setTimeout(std::chrono::milliseconds timeout);

    static const QString errorDomain; // "DLCloudAPIErrorDomain"
    enum ErrorCode { NoServerAddress = 1 };
};
