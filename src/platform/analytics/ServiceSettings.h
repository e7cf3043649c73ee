#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class PasswordStore;

// Where the outside services are and the tokens they take. The addresses are user defaults; the tokens
// are kept in the keyring (one item per token under tokenService()), never in the settings file and
// never in a log. All are empty by default, which is how the application ships: a service whose address
// or token is empty is not used, and nothing at all is sent to it. The keyring is asked for a token only
// once the service's address is set.
class ServiceSettings {
public:
    // User defaults holding base addresses ("https://host", no trailing slash; paths are appended).
    static const QString serverAddressKey;    // "DLMakerWebServerAddress": the maker's server
    static const QString analyticsAddressKey; // "TLAnalyticsAddress": the analytics service's track address
    static const QString eventLogAddressKey;  // "TLEventLogAddress": the event-log service
    static const QString eventLogEmailTagKey; // "TLEventLogEmailTag": the placeholder e-mail tag
    // Names of the tokens in the keyring.
    static const QString analyticsTokenName; // "analytics-project"
    static const QString eventLogTokenName;  // "event-log"

    static QString tokenService(); // "org.tovalinder.Ducatel.service-tokens"

    // The address under the key, trimmed, with trailing slashes taken off; empty when unset.
    static QString address(const QString& key);
    // The token, or empty when none is stored or the keyring cannot be reached.
    static QString token(const QString& name);

    // The keyring in use; tests put an in-memory store in its place (none restores the keyring).
    static void setTokenStore(std::shared_ptr<PasswordStore> store);
};
