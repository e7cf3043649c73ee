#pragma once

#include "platform/net/HttpTransport.h"

#include <functional>
#include <memory>

class QObject;

// One HTTP exchange started from the event loop without waiting for it: the request is sent on a pool
// thread through the transport given, and the handler then runs on the receiver's thread (the main
// thread), exactly once, unless the receiver is gone by then. A caller that wants no answer passes no
// handler. Nothing here ever blocks the calling thread on the network.
class AsyncHttp {
public:
    using Handler = std::function<void(const HttpTransport::Reply& reply)>;
    static void send(std::shared_ptr<HttpTransport> transport, const HttpTransport::Request& request,
                     QObject* receiver, Handler handler);
    // The same through the shared transport of the outside services.
    static void send(const HttpTransport::Request& request, QObject* receiver, Handler handler);

    // The transport the outside services share (the maker's server, analytics, the event log).
    static std::shared_ptr<HttpTransport> sharedTransport();

    // What went wrong with a reply, for a log line: empty for a 2xx response, else the failure or the
    // status with the body cut short.
    static QString problem(const HttpTransport::Reply& reply);

    // A body as it may go into a log line: at most `limit` characters, control characters shown as
    // dots, the cut marked.
    static QString excerpt(const QByteArray& body, int limit = 200);
};
