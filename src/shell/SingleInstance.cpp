/*
 * Lets a later launch pass its addresses to the copy already running, over a local socket. The
 * launching side calls handOver, which sends the message and waits for the answer. The running
 * side calls listen; accept registers each connection with a deadline, read gathers its bytes, and
 * parse judges the whole message before any signal goes out. An entry in received_ means that a
 * connection may still send; answering or dropping it removes the entry.
 */
#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 5000;
const QByteArray kActivate = "activate";
const QByteArray kUrlPrefix = "url ";
const QByteArray kEnd = "end";
const QByteArray kOk = "ok\n";

struct Message {
    // Stays false until the last line has passed, so urls may be partly filled in a refused
    // message and counts only when this is true.
    bool valid = false;
    QStringList urls;
};

// The lines before "end": "activate" first, then addresses. Anything else refuses the whole message.
Message parse(const QByteArray& data) {
    Message message;
    // "activate\nurl a\nend\n" splits into four pieces: "activate", "url a", "end" and an empty
    // one, and the loop below visits index 1 alone. "activate\nend\n" gives three, the fewest
    // allowed, and carries no address.
    const QList<QByteArray> lines = data.split('\n');
    // A whole message ends in "end" and its line break, so the last piece is empty.
    if (lines.size() < 3 || lines[0] != kActivate || lines[lines.size() - 2] != kEnd ||
        !lines.last().isEmpty())
        return message;
    for (qsizetype index = 1; index < lines.size() - 2; ++index) {
        const QByteArray& line = lines[index];
        if (!line.startsWith(kUrlPrefix) || line.contains('\r'))
            return message;
        message.urls.append(QString::fromUtf8(line.mid(kUrlPrefix.size())));
    }
    message.valid = true;
    return message;
}
} // namespace

QString SingleInstance::socketPathForFolder(const QString& applicationFolder) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // Cleaning the path gives "/opt/app/" and "/opt/app" the same name. Sixteen hex digits keep
    // the name short however long the folder is, which matters because the system limits the
    // length of a socket path.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(applicationFolder).toUtf8(), QCryptographicHash::Sha256);
    return QDir(runtime).filePath(
        QStringLiteral("tovalinder-%1.socket").arg(QString::fromLatin1(digest.toHex().left(16))));
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close(); // removes the socket file
}

// True only after the full "ok" line has come back. No listener, a stalled write and a missing or
// different answer all give false. The timeouts apply to each wait, not to the whole exchange.
bool SingleInstance::handOver(const QStringList& urls) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray message = kActivate + '\n';
    const QByteArray end = kEnd + '\n';
    for (const QString& url : urls) {
        // A line break inside an address would start a new line in the message, and parse would
        // then refuse all of it.
        if (url.contains(u'\n') || url.contains(u'\r'))
            continue;
        const QByteArray line = kUrlPrefix + url.toUtf8() + '\n';
        // The running copy still comes forward with the addresses that fit.
        if (message.size() + line.size() + end.size() > kMaxMessageBytes) {
            qWarning().noquote()
                << "WARNING: an address is too long to hand to the running copy; it is left out";
            continue;
        }
        message += line;
    }
    message += end;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
            return false;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(kAnswerTimeoutMs))
            return false;
        answer += socket.readAll();
        // More than the three bytes of "ok\n" cannot be the right answer, so a reply without a
        // line break does not grow endlessly.
        if (answer.size() > kOk.size())
            return false;
    }
    return answer == kOk;
}

bool SingleInstance::acceptsConnections() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    return socket.waitForConnected(kConnectTimeoutMs);
}

bool SingleInstance::isListening() const {
    return server_ && server_->isListening();
}

bool SingleInstance::listen() {
    if (isListening())
        return true;
    // The socket is made privately and then moved into place, over any file there: so a copy that still
    // accepts connections keeps its socket, and only what a copy that ended abnormally left is replaced.
    const QFileInfo existing(socketPath_);
    // exists() follows a link and is false when its target is gone, so a dangling link needs the
    // second test.
    if (existing.exists() || existing.isSymLink()) {
        if (acceptsConnections())
            return false;
        QLocalServer::removeServer(socketPath_);
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        qWarning().noquote() << "WARNING: cannot answer on" << socketPath_ << server->errorString();
        delete server;
        return false;
    }
    ::chmod(QFile::encodeName(socketPath_).constData(), 0600);
    // Set only once listening has succeeded, so the other methods never see a server that failed
    // to start.
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            accept(socket);
    });
    return true;
}

void SingleInstance::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (received_.size() >= kMaxConnections) {
        drop(socket, "too many launches are talking to this copy at once");
        return;
    }
    received_.insert(socket, {});
    // The socket is already partly destroyed when this runs, so the pointer serves only as a key.
    connect(socket, &QObject::destroyed, this, [this, socket] { received_.remove(socket); });
    // Qt's own buffer is bounded too, so that a sender never fills memory faster than it is read.
    socket->setReadBufferSize(kMaxMessageBytes + 1);
    // As a child of the socket, the timer ends with it. An answered socket can outlive its entry
    // for a while, hence the test when the time is up.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [this, socket] {
        if (received_.contains(socket))
            drop(socket, "a launch did not send its whole message in time");
    });
    deadline->start(messageTime_);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // Bytes may have arrived before readyRead was connected, and no signal would announce them
    // again.
    read(socket);
}

void SingleInstance::drop(QLocalSocket* socket, const char* why) {
    qWarning().noquote() << "WARNING:" << why << "- it is ignored";
    // The entry goes first, so that anything abort() sets off finds the connection already closed
    // to input. Deletion is deferred because this can run inside one of the socket's own signals.
    received_.remove(socket);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::read(QLocalSocket* socket) {
    auto found = received_.find(socket);
    if (found == received_.end()) {
        socket->readAll(); // answered or dropped: nothing more is taken
        return;
    }
    QByteArray& buffer = *found;
    // Asks for at most one byte beyond the limit. If the limit were 100 with 90 bytes held, it
    // would ask for 11, and holding 101 proves the message overlong. A buffer that passed the last
    // check is within the limit, so the count asked for is at least 1.
    buffer += socket->read(kMaxMessageBytes + 1 - buffer.size());
    if (buffer.size() > kMaxMessageBytes) {
        drop(socket, "a launch sent an overlong message");
        return;
    }
    // The leading line break makes "end" count only as a line of its own: "url weekend\n" does not
    // finish the message.
    if (!buffer.endsWith('\n' + kEnd + '\n'))
        return;
    // Parsed before the removal, because buffer refers into the entry that the next line destroys.
    const Message message = parse(buffer);
    received_.remove(socket);
    if (!message.valid) {
        drop(socket, "a launch sent a message that is not understood");
        return;
    }
    // The answer leaves before the signals, so the waiting launch does not depend on how long
    // their handlers take. Activation is announced first, then the addresses in the order sent.
    socket->write(kOk);
    socket->flush();
    socket->disconnectFromServer();
    emit activationRequested();
    for (const QString& url : message.urls)
        emit urlReceived(url);
}
