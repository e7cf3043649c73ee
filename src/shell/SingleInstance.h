#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running copy per user and data folder. The first copy answers on a local socket in the user's
// runtime folder (mode 0600, so no other user can reach it); a later launch hands its addresses over to it
// (the running copy then brings its window back) and ends, instead of starting a second copy.
//
// The message is UTF-8 text of lines: "activate", then "url <address>" per address, then "end"; the
// running copy answers "ok". A message longer than kMaxMessageBytes, a line it does not know, or an
// address with a line break is refused whole; an address is only ever handed on as text.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;

    // The socket of the copy that works on this application folder.
    static QString socketPathForFolder(const QString& applicationFolder);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks the running copy to come forward and take the addresses; true when it answered (this copy
    // should then end). Waits at most a few seconds.
    bool handOver(const QStringList& urls) const;
    // Starts answering later launches. A socket left by a copy that no longer runs is replaced; false when
    // another copy answers on it or it cannot be made.
    bool listen();
    bool isListening() const;
    const QString& socketPath() const { return socketPath_; }

signals:
    void activationRequested();
    void urlReceived(const QString& url);

private:
    bool acceptsConnections() const;
    void read(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> received_; // messages still arriving
};
