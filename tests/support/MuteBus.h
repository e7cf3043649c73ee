#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A session bus that accepts connections and never answers: its address is a socket that takes every
// connection and says nothing, as a hung bus daemon does. Destroying it closes the connections, so that
// whoever still waits for an answer gives up at once.
class MuteBus {
public:
    MuteBus();
    ~MuteBus();
    MuteBus(const MuteBus&) = delete;
    MuteBus& operator=(const MuteBus&) = delete;

    bool isListening() const { return server_.isListening(); }
    // A D-Bus address ("unix:path=...").
    QString address() const;
    // How many connections it has taken so far.
    int connectionsTaken();

private:
    QTemporaryDir folder_;
    QLocalServer server_;
    QList<QLocalSocket*> connections_;
};

} // namespace test
