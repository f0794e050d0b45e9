#include "BoundedTcpServer.h"

#include "AnswerOrder.h"
#include "HttpAnswer.h"

#include <QMetaMethod>
#include <QTimer>

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The peer of an accepted descriptor, without making a socket object for it.
QHostAddress PeerOf(qintptr descriptor) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&peer));
}

// True when nothing waits in the kernel to be read from the connection (a request that came
// but has not been read yet is not silence).
bool NothingArrived(qintptr descriptor) {
    int waiting = 0;
    return ioctl(int(descriptor), FIONREAD, &waiting) == 0 && waiting == 0;
}

// Closes with a reset: a flood's refused connections leave nothing waiting on this side.
void Refuse(qintptr descriptor) {
    const linger reset{1, 0};
    setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(int(descriptor));
}

// Answers a request that RequestHeadCheck refused (in its place among the connection's
// answers) and closes the connection after it.
void AnswerRefusedRequest(QTcpSocket* socket, int status) {
    const bool tooLarge = status == 431;
    const QByteArray body =
        tooLarge ? "Die Kopfzeilen der Anfrage sind zu lang.\n" : "Die Anfrage ist fehlerhaft.\n";
    const QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) +
                             (tooLarge ? " Request Header Fields Too Large" : " Bad Request") +
                             "\r\nContent-Type: text/plain; charset=utf-8"
                             "\r\nContent-Security-Policy: " +
                             kContentSecurityPolicy +
                             "\r\nX-Content-Type-Options: nosniff"
                             "\r\nConnection: close"
                             "\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    AnswerOrder::Send(socket, [socket, bytes] {
        socket->write(bytes);
        socket->disconnectFromHost();
    });
}

// Ends a connection in inMs, when it will have lived livedMs, unless an answer on it is still
// being made then (a page on the page worker): it waits for that, up to kMaxAnswerWaitMs of
// life in all.
void EndWhenDue(QTcpSocket* socket, int inMs, int livedMs) {
    QTimer::singleShot(inMs, socket, [socket, livedMs] {
        constexpr int kRecheckMs = 500;
        if (AnswerOrder::Waiting(socket) && livedMs < BoundedTcpServer::kMaxAnswerWaitMs)
            EndWhenDue(socket, kRecheckMs, livedMs + kRecheckMs);
        else
            socket->abort();
    });
}

const char* const kClientProperty = "echolotseClient";
const char* const kSpokeProperty = "echolotseSpoke";
const char* const kAcceptedProperty = "echolotseAcceptedMs";

} // namespace

// What a connection has received and not yet had consumed. The HTTP server reads inside a
// transaction of its own, so only the growth of what waits between two of its reads is new.
struct BoundedTcpServer::Received {
    qint64 pending = 0;  // bytes since everything was last consumed
    qint64 leftover = 0; // bytes waiting after the HTTP server's last read
    bool firstLineSeen = false;
    QByteArray firstLine;
    RequestHeadCheck check;
    bool refused = false; // a request was refused: nothing more is read
};

BoundedTcpServer::BoundedTcpServer(std::atomic<int>& openConnections, QObject* parent)
    : QTcpServer(parent), open_(openConnections) {
    clock_.start();
}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    if (!turnEndQueued_) {
        turnEndQueued_ = true;
        QMetaObject::invokeMethod(this, &BoundedTcpServer::EndTurn, Qt::QueuedConnection);
    }
    // QTcpServer accepts until nothing waits, or until as many wait to be taken as it may
    // hold: with none allowed, the batch ends here and the event loop turns.
    if (++acceptedThisTurn_ >= kAcceptBatch)
        setMaxPendingConnections(0);
    connections_.removeAll(nullptr);
    const QByteArray client = ConnectionRateLimit::KeyOf(PeerOf(descriptor));
    const bool withinShare = rateLimit_.Admit(client, clock_.elapsed());
    if (!withinShare && open_ >= kCalmConnections && !CloseOldestSilent(client)) {
        ++refused_;
        Refuse(descriptor);
        return;
    }
    QTcpSocket* socket = adopt_ ? adopt_(descriptor, this) : new QTcpSocket(this);
    if (!adopt_ && !socket->setSocketDescriptor(descriptor)) {
        delete socket;
        socket = nullptr;
    }
    if (!socket)
        return;
    socket->setProperty(kClientProperty, client);
    socket->setProperty(kAcceptedProperty, clock_.elapsed());
    while (connections_.size() >= kMaxConnections) {
        QTcpSocket* oldest = connections_.takeFirst();
        oldest->abort();
        delete oldest;
    }
    connections_.append(socket);
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    EndWhenDue(socket, kConnectionLifetimeMs, kConnectionLifetimeMs);
    addPendingConnection(socket);
}

bool BoundedTcpServer::CloseOldestSilent(const QByteArray& client) {
    const qint64 now = clock_.elapsed();
    for (const QPointer<QTcpSocket>& socket : std::as_const(connections_)) {
        const bool silent =
            socket && socket->state() == QAbstractSocket::ConnectedState &&
            socket->property(kClientProperty) == client &&
            !socket->property(kSpokeProperty).toBool() && socket->bytesAvailable() == 0 &&
            now - socket->property(kAcceptedProperty).toLongLong() >= kSilentAfterMs &&
            NothingArrived(socket->socketDescriptor());
        if (silent) {
            socket->abort();
            ++closedSilent_;
            return true;
        }
    }
    return false;
}

QTcpSocket* BoundedTcpServer::nextPendingConnection() {
    if (!handingOut_)
        return nullptr;
    while (QTcpSocket* socket = QTcpServer::nextPendingConnection()) {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater(); // gone while it waited for its turn
            continue;
        }
        Watch(socket);
        return socket;
    }
    return nullptr;
}

bool BoundedTcpServer::hasPendingConnections() const {
    return handingOut_ && QTcpServer::hasPendingConnections();
}

void BoundedTcpServer::EndTurn() {
    turnEndQueued_ = false;
    acceptedThisTurn_ = 0;
    handingOut_ = true;
    // The HTTP server listens for this signal and takes every waiting connection.
    static const QMetaMethod available =
        QMetaMethod::fromSignal(&QTcpServer::pendingConnectionAvailable);
    available.invoke(this, Qt::DirectConnection);
    handingOut_ = false;
    for (const auto& [socket, received] : std::as_const(justHandedOut_)) {
        if (!socket)
            continue;
        QTcpSocket* s = socket.data();
        // After the HTTP server's reader: what it left waiting is not new the next time.
        connect(s, &QTcpSocket::readyRead, s, [s, received = received] {
            received->leftover = s->bytesAvailable();
            if (received->leftover == 0 && !s->isTransactionStarted())
                received->pending = 0; // every request so far is read whole
        });
    }
    justHandedOut_.clear();
    setMaxPendingConnections(kAcceptBatch);
    resumeAccepting();
}

void BoundedTcpServer::Watch(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Connected before the HTTP server's own reader (it connects once it has the socket), so
    // every chunk is counted before it is consumed: a request larger than the bound ends the
    // connection.
    auto received = std::make_shared<Received>();
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        socket->setProperty(kSpokeProperty, true);
        if (received->refused) {
            socket->readAll(); // the HTTP server's reader finds nothing
            return;
        }
        const qint64 waiting = socket->bytesAvailable();
        const qint64 fresh = std::max<qint64>(0, waiting - received->leftover);
        const QByteArray freshBytes = socket->peek(waiting).right(fresh);
        if (const int status = received->check.Feed(freshBytes)) {
            received->refused = true;
            socket->readAll();
            AnswerRefusedRequest(socket, status);
            return;
        }
        received->pending += fresh;
        if (received->pending > kMaxRequestBytes) {
            socket->abort();
            return;
        }
        if (!received->firstLineSeen) {
            received->firstLine += freshBytes;
            const qsizetype end = received->firstLine.indexOf('\n');
            if (end >= 0) {
                received->firstLineSeen = true;
                const QByteArray line = received->firstLine.left(end).trimmed();
                socket->setProperty(kHttp10Property, line.endsWith(" HTTP/1.0"));
                received->firstLine.clear();
            }
        }
    });
    justHandedOut_.append({QPointer<QTcpSocket>(socket), received});
}
