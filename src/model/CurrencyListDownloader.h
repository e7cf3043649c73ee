#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpTransport;
class QObject;

// Fetches the current currency list from the maker's web server: one GET of "/currencies.plist" with
// the query "token=<database ID>_m<system version>", sent from a pool thread with a 30-second time-out.
// Exactly one handler then runs on the thread of the receiver given (the main thread), unless the
// receiver is gone by then. Nothing is cached: every reply comes from the server.
// The server's base address (scheme included, as "https://example.com") is the user default
// "DLMakerWebServerAddress"; while it is empty, which is the shipped default, nothing is requested.
class CurrencyListDownloader {
public:
    static const QString serverAddressKey;
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(30);

    // The transport in use (tests give their own; none restores the real one), and the time-out.
    static void setTransport(std::shared_ptr<HttpTransport> transport);
    static std::shared_ptr<HttpTransport> transport();
    static void setTimeout(std::chrono::milliseconds timeout);

    static QString systemCode(); // "m" and the operating system's version
    static QString token(const QString& databaseID, const QString& systemCode);
    // The list's address under the base address; none for an empty base address.
    static std::optional<QUrl> listAddress(const QString& baseAddress, const QString& token);
    static QString configuredServerAddress();

    using SuccessHandler = std::function<void(const QByteArray& data)>;
    using FailureHandler = std::function<void(const Error& error)>;
    // Starts the request. A response of any HTTP status goes to `success` with its body (the list
    // reader refuses an error page); no response at all goes to `failure`.
    static void load(const QUrl& address, QObject* receiver, SuccessHandler success, FailureHandler failure);
};
