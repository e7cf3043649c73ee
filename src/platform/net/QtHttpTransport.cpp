/*
 * Performs one HTTP exchange with Qt's asynchronous network classes and makes it look synchronous
 * by running a local event loop until the reply finishes. Three handlers can abort it early: the
 * deadline, the size limit and a refused redirect. Each leaves a mark before aborting, and the
 * marks are read after the loop to choose the error. Whatever else ends with an HTTP status and an
 * intact connection is returned as a response.
 */
#include "platform/net/QtHttpTransport.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

HttpTransport::Reply failure(int code, const QString& description) {
    HttpTransport::Reply reply;
    reply.error = Error::make(HttpTransport::errorDomain, code, description);
    return reply;
}

bool sameOrigin(const QUrl& one, const QUrl& other) {
    return one.scheme() == other.scheme() && one.host().compare(other.host(), Qt::CaseInsensitive) == 0 &&
           one.port(one.scheme() == QLatin1String("https") ? 443 : 80) ==
               other.port(other.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

HttpTransport::Reply QtHttpTransport::send(const Request& request) {
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        request.url.host().isEmpty())
        return failure(
            InvalidAddress,
            QStringLiteral("The address \"%1\" is not a web address.").arg(request.url.toDisplayString()));

    QNetworkAccessManager manager;
    manager.setCache(nullptr);
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, which lets the
    // handler below refuse one before anything is sent to the target.
    if (!request.followsRedirectsToOtherOrigins)
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::UserVerifiedRedirectPolicy);

    // The reply reads from this buffer while sending. Declared after the manager and before the
    // reply, it outlives the reply, which is destroyed first.
    QBuffer body;
    body.setData(request.body);
    body.open(QIODevice::ReadOnly);
    std::unique_ptr<QNetworkReply> reply(
        request.body.isEmpty() ? manager.sendCustomRequest(networkRequest, request.method)
                               : manager.sendCustomRequest(networkRequest, request.method, &body));

    QEventLoop loop;
    bool timedOut = false;
    bool tooLarge = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > request.maximumBodyBytes && !tooLarge) {
            // Set before abort(), which finishes the reply and may report progress again; the flag
            // keeps that from aborting twice.
            tooLarge = true;
            reply->abort();
        }
    });
    QString refusedRedirect; // the other origin's host, once one was refused
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        const QUrl next = reply->url().resolved(target);
        if (sameOrigin(next, request.url)) {
            emit reply->redirectAllowed();
            return;
        }
        // A target without a host is recorded by its scheme, because an empty text would later
        // read as no refusal.
        refusedRedirect = next.host().isEmpty() ? next.scheme() : next.host();
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(request.timeout);
    // A reply that has already finished would not signal again, and the loop would then wait for
    // the deadline.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // The marks are looked at before the reply's own error: an aborted reply reports a cancelled
    // operation, which would hide the reason.
    if (timedOut)
        return failure(TimedOut, QStringLiteral("The request timed out."));
    if (!refusedRedirect.isEmpty())
        return failure(RedirectRefused,
                       QStringLiteral("The server sent the request on to another server (%1); it is not "
                                      "followed there.")
                           .arg(refusedRedirect));
    if (tooLarge)
        return failure(BodyTooLarge, QStringLiteral("The server's reply is too large."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 100 are failures of the connection itself: a body cut off after the status line is
    // no response either.
    const bool connectionFailed = reply->error() != QNetworkReply::NoError &&
                                  reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    // A 404 also sets an error on the reply, but its code is above the connection range, so it
    // passes as a response. The codes passed on here are Qt's and not negative, so they do not
    // collide with the negative ones of HttpTransport.
    if (!status.isValid() || connectionFailed)
        return failure(int(reply->error()), reply->errorString());
    Reply result;
    result.statusCode = status.toInt();
    result.body = reply->readAll();
    return result;
}
