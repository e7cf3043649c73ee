/*
 * Runs a blocking transport call on the global thread pool and brings its reply back through a
 * future. The pool task fulfils a promise, and a watcher owned by the receiver hears of it through
 * that thread's event loop, which must be running. The remaining functions supply the shared
 * transport and turn replies into log text.
 */
#include "platform/net/AsyncHttp.h"

#include "platform/net/QtHttpTransport.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

namespace {
std::shared_ptr<HttpTransport>& transportSlot() {
    static std::shared_ptr<HttpTransport> transport;
    return transport;
}
} // namespace

void AsyncHttp::send(std::shared_ptr<HttpTransport> transport, const HttpTransport::Request& request,
                     QObject* receiver, Handler handler) {
    auto promise = std::make_shared<QPromise<HttpTransport::Reply>>();
    // The watcher becomes a child of the receiver, so this must run on the receiver's thread.
    // Without a receiver or handler the request is still sent and its reply dropped.
    if (receiver && handler) {
        // The watcher lives on the receiver's thread and dies with it, so an answer that comes after
        // the receiver is gone is dropped instead of reaching freed objects.
        auto* watcher = new QFutureWatcher<HttpTransport::Reply>(receiver);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handler] {
            watcher->deleteLater();
            if (watcher->future().resultCount() > 0)
                handler(watcher->result());
        });
        // Set after the connection is made, so that the finished signal cannot be missed.
        watcher->setFuture(promise->future());
    }
    promise->start();
    QThreadPool::globalInstance()->start([promise, transport, request] {
        promise->addResult(transport->send(request));
        promise->finish();
    });
}

std::shared_ptr<HttpTransport> AsyncHttp::sharedTransport() {
    if (!transportSlot())
        transportSlot() = std::make_shared<QtHttpTransport>();
    return transportSlot();
}

void AsyncHttp::send(const HttpTransport::Request& request, QObject* receiver, Handler handler) {
    send(sharedTransport(), request, receiver, std::move(handler));
}

QString AsyncHttp::problem(const HttpTransport::Reply& reply) {
    if (!reply.isResponse())
        return QStringLiteral("no answer: %1").arg(reply.error->localizedDescription);
    if (reply.statusCode >= 200 && reply.statusCode <= 299)
        return {};
    // The body is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("status %1: %2").arg(reply.statusCode).arg(excerpt(reply.body));
}

QString AsyncHttp::excerpt(const QByteArray& body, int limit) {
    // A UTF-8 character takes at most 4 bytes, so 800 bytes are enough for 200 characters and a
    // huge body is not decoded whole.
    QString text = QString::fromUtf8(body.left(limit * 4)).left(limit);
    for (QChar& character : text)
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('.');
    if (body.size() > text.toUtf8().size())
        text += QStringLiteral("…");
    return text;
}
