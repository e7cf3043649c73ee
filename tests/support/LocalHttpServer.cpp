/*
 * Answers HTTP requests in tests from a table of prepared responses. LocalHttpServer is the face
 * the test uses; LocalHttpServerWorker lives on the server's thread and owns the listening socket,
 * the connections and the partly received requests. The worker collects the bytes of a connection
 * until a request is whole, records it, then looks up and writes the response. The two threads
 * share only the response table and the request list, both under mutex_, while starting and
 * stopping run as blocking calls on the worker's thread.
 */
#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServerWorker : public QObject {
public:
    explicit LocalHttpServerWorker(LocalHttpServer& owner) : owner_(owner) {}

    // Runs on the server's thread, so that the QTcpServer belongs to it. Port 0 lets the system
    // choose a free port; a return of 0 means that listening failed, which is what isListening()
    // tests.
    quint16 listen() {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, &LocalHttpServerWorker::accept);
        return server_->serverPort();
    }
    void stop() {
        delete server_;
        server_ = nullptr;
        // Aborting also ends the connections left open by silent responses, so a client still
        // waiting on one is released.
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // A pending socket is a child of the QTcpServer. As a child of the worker it outlives
            // the server's deletion in stop(), which can then abort it.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Runs for each arrival of data, since a request may come in several pieces: until the headers
    // and the body are whole it returns and leaves the bytes in buffers_.
    void readFrom(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        LocalHttpServer::Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = QString::fromLatin1(requestLine.value(1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length the value is 0 and the request counts as having no body. With
        // headerEnd at 100 and a length of 5, 109 bytes are needed: the blank line's four and the
        // body's five.
        const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + bodyLength)
            return;
        request.body = buffer.mid(headerEnd + 4, bodyLength);
        // buffer refers into this hash and is dangling from here on; the body has been copied out
        // before.
        buffers_.remove(socket);
        // Recorded before the response goes out, so a client that has its answer finds the request
        // in requests(). Silent paths are recorded too.
        owner_.record(request);

        // Drops the query: "/rates?day=1" gets the response set for "/rates".
        const LocalHttpServer::Response response = owner_.responseFor(QUrl(request.target).path());
        if (response.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        // Closes only once the bytes written above have been sent.
        socket->disconnectFromHost();
    }

    LocalHttpServer& owner_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

LocalHttpServer::LocalHttpServer() {
    worker_ = new LocalHttpServerWorker(*this);
    // The worker has no parent, as moveToThread() requires, so the thread's finished signal
    // deletes it.
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Blocks until listen() has returned, so port_ is settled before the constructor ends.
    QMetaObject::invokeMethod(
        worker_, [this] { return worker_->listen(); }, Qt::BlockingQueuedConnection, &port_);
}

LocalHttpServer::~LocalHttpServer() {
    // Must come before quit(), because the thread's event loop has to be running to carry out the
    // call.
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->stop(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QUrl LocalHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

void LocalHttpServer::setResponse(const QString& path, const Response& response) {
    QMutexLocker lock(&mutex_);
    responses_.insert(path, response);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

LocalHttpServer::Response LocalHttpServer::responseFor(const QString& path) const {
    QMutexLocker lock(&mutex_);
    return responses_.value(path, Response{404, "<html><body>Not Found</body></html>", "text/html", false});
}

void LocalHttpServer::record(const Request& request) {
    QMutexLocker lock(&mutex_);
    requests_.append(request);
}
