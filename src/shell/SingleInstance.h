#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

// One running copy per user and data folder. The first copy answers on a local socket in the user's
// runtime folder (mode 0600, so no other user can reach it); a later launch hands its addresses over to it
// (the running copy then brings its window back) and ends, instead of starting a second copy.
//
// The message is UTF-8 text of lines: "activate", then "url <address>" per address, then "end"; the
// running copy answers "ok". A message longer than kMaxMessageBytes, a line it does not know, or an
// address with a line break is refused whole; an address is only ever handed on as text. A connection
// that has not brought a whole message within the time allowed is dropped, and at most
// kMaxConnections are served at once: nothing on the socket can hold the running copy's memory.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // A message is a few lines: room for a few addresses of the longest file paths.
    static constexpr qint64 kMaxMessageBytes = 16 * 1024;
    static constexpr int kMaxConnections = 8;
    static constexpr std::chrono::milliseconds kDefaultMessageTime = std::chrono::seconds(5);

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
    // How long a connection may take to bring its whole message.
    void setMessageTime(std::chrono::milliseconds time) { messageTime_ = time; }
    const QString& socketPath() const { return socketPath_; }

signals:
    void activationRequested();
    void urlReceived(const QString& url);

private:
    bool acceptsConnections() const;
    void accept(QLocalSocket* socket);
    void read(QLocalSocket* socket);
    void drop(QLocalSocket* socket, const char* why);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> received_; // the connections served, with what they brought so far
    std::chrono::milliseconds messageTime_ = kDefaultMessageTime;
};
