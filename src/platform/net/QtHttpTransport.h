#pragma once

#include "platform/net/HttpTransport.h"

// HTTP over QNetworkAccessManager: one manager per call, made and used on the calling thread, with no
// cache, so every reply comes from the server.
class QtHttpTransport : public HttpTransport {
public:
    Reply send(const Request& request) override;
};
