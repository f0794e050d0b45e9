/*
 * Keeps one running process per folder and user. BecomePrimary first connects as a client to the
 * socket name that ServerName derives from the folder and the user id, and sends a show request.
 * If the request is answered, this start ends; otherwise this process claims the name and listens.
 * ReadRequest then answers each show request and emits ShowRequested. Close, also run by the
 * destructor, stops listening so that a later start becomes primary.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 2000;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("ok\n");
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), name_(ServerName(folder)) {}

SingleInstance::~SingleInstance() {
    Close();
}

QString SingleInstance::ServerName(const QString& folder) {
    // Socket names are short: hash the canonical folder together with the user.
    const QString canonical = QDir(folder).canonicalPath();
    // A folder that does not exist has no canonical path, so its cleaned spelling is hashed
    // instead; the NUL byte keeps the path and the user id apart in the key.
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical).toUtf8() +
                           '\0' + QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    // Only the first 24 hex characters go in, so every name has the same 34 characters whatever
    // the folder's length.
    return QStringLiteral("echolotse-") + QString::fromLatin1(hash.left(24));
}

bool SingleInstance::BecomePrimary() {
    {
        QLocalSocket socket;
        socket.connectToServer(name_);
        // A connection alone does not decide; only the answer to the request does.
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(kReplyTimeoutMs);
            // A process on its way out closes without answering; then this one runs.
            while (socket.bytesAvailable() < kShowAnswer.size() &&
                   socket.waitForReadyRead(kReplyTimeoutMs)) {
            }
            // The loop ends when the answer's bytes are there or a wait brings no data; any reply
            // not starting with the answer lets this process run.
            if (socket.readAll().startsWith(kShowAnswer))
                return false;
        }
    }
    // Nobody answered: a name left by a crashed process goes before listening.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    // Only the same user may connect, as the user id in the name already implies.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::ReadRequest);
    if (!server_->listen(name_)) {
        // Without the socket the program still runs, only without the guard.
        delete server_;
        server_ = nullptr;
    }
    // True even when listening failed; IsListening tells the two cases apart.
    return true;
}

void SingleInstance::Close() {
    if (!server_)
        return;
    // Stops accepting before the server and its child sockets are deleted.
    server_->close();
    delete server_;
    server_ = nullptr;
}

bool SingleInstance::IsListening() const {
    return server_ && server_->isListening();
}

void SingleInstance::ReadRequest() {
    // One newConnection may stand for several pending clients, so all are taken; the null check
    // covers a Close run from a handler.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        // The socket is freed once the client goes away; until then it is a child of the server.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line stays buffered until a later readyRead completes it.
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kShowRequest) {
                socket->write(kShowAnswer);
                socket->flush();
                emit ShowRequested();
            }
            // One line per connection: any line, the request or not, ends it.
            socket->disconnectFromServer();
        });
    }
}
