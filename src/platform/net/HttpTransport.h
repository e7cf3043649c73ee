#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>

// One HTTP exchange, made synchronously on the calling thread. Everything that talks to a server goes
// through this interface, so tests can point it at a local server or replace it.
// Invariant: a reply is either a response (any HTTP status, with its body) or a failure with an error;
// an HTTP error status is a response, not a failure.
class HttpTransport {
public:
    struct Request {
        QUrl url;
        QByteArray method = "GET";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The whole exchange, from sending to the last byte of the body.
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        // A larger body is a failure: no reply this system expects comes near it.
        qsizetype maximumBodyBytes = 16 * 1024 * 1024;
        // When false, a redirect to another scheme, host or port ends the exchange with RedirectRefused
        // before anything is sent there; a redirect within the origin is still followed.
        bool followsRedirectsToOtherOrigins = true;
    };
    struct Reply {
        std::optional<Error> error; // set exactly when no response arrived
        int statusCode = 0;
        QByteArray body;
        bool isResponse() const { return !error.has_value(); }
    };

    static const QString errorDomain; // "DLNetworkErrorDomain"
    enum ErrorCode {
        TimedOut = -1001,
        BodyTooLarge = -1103,
        InvalidAddress = -1002,
        RedirectRefused = -1007
    };

    virtual ~HttpTransport() = default;
    // Safe to call from any thread that can run an event loop (the main thread, a pool thread).
    virtual Reply send(const Request& request) = 0;
};
