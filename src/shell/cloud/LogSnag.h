#pragma once

#include "platform/net/HttpTransport.h"

#include <QString>

#include <optional>

// The event log: one POST of {"project": "tovalinder", "channel": "misc", "event", "icon", "notify": true,
// "tags": {"email": the e-mail tag setting}} to the event-log service's "/v1/log", with the bearer token
// from the keyring. Nothing is sent while the service's address or its token is unset; the answer is
// ignored but a failure is logged (the body cut short, never the token).
class LogSnag {
public:
    static void logEvent(const QString& event, const QString& icon);

    // The request for an event; none while the address or the token is unset.
    static std::optional<HttpTransport::Request> request(const QString& event, const QString& icon);
};
