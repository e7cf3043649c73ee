/*
 * Defines the error domain that failed HTTP exchanges carry beside their code.
 */
#include "platform/net/HttpTransport.h"

const QString HttpTransport::errorDomain = QStringLiteral("DLNetworkErrorDomain");
