/*
 * Builds the address of the currency list and sends the request for it, handing the outcome to one
 * of two handlers. The text made by token goes into listAddress, which yields the kind of URL that
 * load expects. The transport and the time-out live in one process-wide settings object that load
 * reads when called, so a new time-out applies to later requests only.
 */
#include "model/CurrencyListDownloader.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/net/AsyncHttp.h"
#include "platform/net/QtHttpTransport.h"

#include <QSysInfo>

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
    // Created at first need and then kept, so a transport set beforehand keeps the Qt one from
    // being made; after a null is set, the next call makes a fresh one.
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

    // The handlers are copied into the callback because the reply can arrive after load has
    // returned. The error is read only when there is no response.
    AsyncHttp::send(transport(), request, receiver, [success, failure](const HttpTransport::Reply& reply) {
        if (reply.isResponse())
            success(reply.body);
        else
            failure(*reply.error);
    });
}
