#include "BoundedTcpServer.h"

#include <QTimer>

#include <memory>

BoundedTcpServer::BoundedTcpServer(std::atomic<int>& openConnections, QObject* parent)
    : QTcpServer(parent), open_(openConnections) {}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connections_.removeAll(nullptr);
    while (connections_.size() >= kMaxConnections) {
        QTcpSocket* oldest = connections_.takeFirst();
        oldest->abort();
        delete oldest;
    }
    connections_.append(socket);
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    // Connected before the HTTP server's own reader, so every chunk is counted before it is
    // consumed: a request larger than the bound ends the connection.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        *received += socket->bytesAvailable();
        if (*received > kMaxRequestBytes)
            socket->abort();
    });
    QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] { socket->abort(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    addPendingConnection(socket);
}
