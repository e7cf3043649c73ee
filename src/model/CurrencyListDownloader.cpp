#include "model/CurrencyListDownloader.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/net/QtHttpTransport.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSysInfo>
#include <QThreadPool>

const QString CurrencyListDownloader::serverAddressKey = QStringLiteral("DLMakerWebServerAddress");

namespace {

struct Settings {
    std::shared_ptr<HttpTransport> transport;
    std::chrono::milliseconds timeout = CurrencyListDownloader::defaultTimeout;
};

Settings& settings() {
    static Settings instance;
    return instance;
}

} // namespace

void CurrencyListDownloader::setTransport(std::shared_ptr<HttpTransport> transport) {
    settings().transport = std::move(transport);
}

std::shared_ptr<HttpTransport> CurrencyListDownloader::transport() {
    if (!settings().transport)
        settings().transport = std::make_shared<QtHttpTransport>();
    return settings().transport;
}

void CurrencyListDownloader::setTimeout(std::chrono::milliseconds timeout) {
    settings().timeout = timeout;
}

QString CurrencyListDownloader::systemCode() {
    return QStringLiteral("m%1").arg(QSysInfo::productVersion());
}

QString CurrencyListDownloader::token(const QString& databaseID, const QString& systemCode) {
    return QStringLiteral("%1_%2").arg(databaseID, systemCode);
}

std::optional<QUrl> CurrencyListDownloader::listAddress(const QString& baseAddress, const QString& token) {
    const QString base = baseAddress.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    QUrl url(base);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/currencies.plist"));
    // The token is letters, digits, "-", "_" and "."; anything else would be percent-encoded.
    url.setQuery(QStringLiteral("token=") + token);
    url.setFragment(QString());
    return url;
}

QString CurrencyListDownloader::configuredServerAddress() {
    return UserDefaults::standard().stringForKey(serverAddressKey);
}

void CurrencyListDownloader::load(const QUrl& address, QObject* receiver, SuccessHandler success,
                                  FailureHandler failure) {
    HttpTransport::Request request;
    request.url = address;
    request.timeout = settings().timeout;

    // The watcher lives on the receiver's thread and dies with it, so a reply that comes after the
    // receiver is gone is dropped instead of reaching freed objects.
    auto promise = std::make_shared<QPromise<HttpTransport::Reply>>();
    auto* watcher = new QFutureWatcher<HttpTransport::Reply>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, success, failure] {
        watcher->deleteLater();
        if (watcher->future().resultCount() == 0)
            return;
        const HttpTransport::Reply reply = watcher->result();
        if (reply.isResponse())
            success(reply.body);
        else
            failure(*reply.error);
    });
    watcher->setFuture(promise->future());
    promise->start();

    std::shared_ptr<HttpTransport> sender = transport();
    QThreadPool::globalInstance()->start([promise, sender, request] {
        promise->addResult(sender->send(request));
        promise->finish();
    });
}
