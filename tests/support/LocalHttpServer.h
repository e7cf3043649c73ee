#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>

class LocalHttpServerWorker;

// A small HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its own, so that code under
// test may wait for it synchronously on any thread. Each path (without the query) answers with the
// response set for it, 404 otherwise; every request is recorded.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/xml";
        bool silent = false;                          // accept the connection and never answer
        QList<QPair<QByteArray, QByteArray>> headers; // sent besides the type and the length
    };
    struct Request {
        QByteArray method;
        QString target;                        // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool isListening() const { return port_ != 0; }
    QUrl baseUrl() const; // "http://127.0.0.1:<port>"
    void setResponse(const QString& path, const Response& response);
    QList<Request> requests() const;

    // Used by the server's thread.
    Response responseFor(const QString& path) const;
    void record(const Request& request);

private:
    mutable QMutex mutex_;
    QHash<QString, Response> responses_;
    QList<Request> requests_;
    QThread thread_;
    LocalHttpServerWorker* worker_ = nullptr;
    quint16 port_ = 0;
};
