/*
 * Listens on a local socket in a temporary folder and holds each connection it takes without
 * reading or writing.
 */
#include "support/MuteBus.h"

namespace test {

MuteBus::MuteBus() {
    server_.listen(folder_.filePath(QStringLiteral("bus")));
}

MuteBus::~MuteBus() {
    // Takes in connections still queued, so that they are aborted as well.
    connectionsTaken();
    for (QLocalSocket* connection : connections_)
        connection->abort();
    qDeleteAll(connections_);
    server_.close();
}

QString MuteBus::address() const {
    return QStringLiteral("unix:path=") + server_.fullServerName();
}

int MuteBus::connectionsTaken() {
    // The zero timeout polls for new connections without waiting.
    while (server_.hasPendingConnections() || server_.waitForNewConnection(0))
        if (QLocalSocket* connection = server_.nextPendingConnection())
            connections_.append(connection);
    return int(connections_.size());
}

} // namespace test
