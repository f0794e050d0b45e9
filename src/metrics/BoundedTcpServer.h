// A TCP server for the metrics page that keeps what clients can cost bounded and shares the
// serving thread fairly: at most kMaxConnections open at once (a new one closes the oldest, so
// that idle connections can never lock a scraper out), at most kMaxRequestBytes received and
// not yet answered on one connection, no connection kept longer than kConnectionLifetimeMs
// (unless its answer is still being made: then until it is written, up to kMaxAnswerWaitMs),
// at most ConnectionRateLimit's share of new connections per client address while the server
// is busy, and at most kAcceptBatch connections taken per
// turn of the event loop, so that a connect flood never keeps the loop from serving the
// connections it has. Each request's head is checked (RequestHeadCheck) before the HTTP server
// parses it: a refused one is answered 431 or 400 and ends its connection. Lives on the serving
// thread; the HTTP server reads from the connections it hands out. OpenConnections may be read from
// any thread.
//
// The share per address: several clients share one address (a scraper and any other local
// process on 127.0.0.1), so the address alone must not lock out a client that behaves. While
// fewer than kCalmConnections are open, every new connection is taken. Beyond that, a new one
// from an address over its share closes that address's oldest connection that has not sent a
// byte in the kSilentAfterMs since it came, not even one still waiting in the kernel (an idle
// or churning one, never one with a request under way, nor one too young to have sent its
// request) and is taken; only
// when the address has no such connection is the new one closed at once, before any work is
// spent on it.
#pragma once

#include "ConnectionRateLimit.h"
#include "RequestHeadCheck.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <functional>
#include <memory>

class BoundedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 64;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kConnectionLifetimeMs = 5'000;
    // The longest a connection lives while its answer is still being made.
    static constexpr int kMaxAnswerWaitMs = 60'000;
    static constexpr int kAcceptBatch = 16;
    static constexpr int kCalmConnections = 16;
    static constexpr qint64 kSilentAfterMs = 100;
    // The name of a socket's property that is true when its client speaks HTTP/1.0 (its first
    // request line ends in "HTTP/1.0"): such a connection is closed after the answer.
    static constexpr const char* kHttp10Property = "echolotseHttp10";

    explicit BoundedTcpServer(std::atomic<int>& openConnections, QObject* parent = nullptr);

    // Makes the socket for an accepted descriptor (nullptr: cannot be taken); without one, a
    // plain QTcpSocket. ServerAccess gives the one that encrypts.
    using SocketAdopter = std::function<QTcpSocket*(qintptr descriptor, QObject* parent)>;
    void SetSocketAdopter(SocketAdopter adopter) { adopt_ = std::move(adopter); }

    // The HTTP server takes connections here; they are handed out a turn after they were
    // accepted, never while a batch is being accepted.
    QTcpSocket* nextPendingConnection() override;
    bool hasPendingConnections() const override;

    // Connections closed at once because their address opened too many (for tests).
    qint64 RefusedConnections() const { return refused_; }
    // Silent connections closed to make room for a new one from their address (for tests).
    qint64 ClosedSilentConnections() const { return closedSilent_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Received;

    void EndTurn();
    void Watch(QTcpSocket* socket);
    // Closes the oldest connection from client that has not sent anything; false with none.
    bool CloseOldestSilent(const QByteArray& client);

    std::atomic<int>& open_;
    SocketAdopter adopt_;
    QList<QPointer<QTcpSocket>> connections_; // oldest first
    ConnectionRateLimit rateLimit_;
    QElapsedTimer clock_;
    int acceptedThisTurn_ = 0;
    bool turnEndQueued_ = false;
    bool handingOut_ = false;
    qint64 refused_ = 0;
    qint64 closedSilent_ = 0;
    // Handed out in this turn: their second watcher follows the HTTP server's reader.
    QList<QPair<QPointer<QTcpSocket>, std::shared_ptr<Received>>> justHandedOut_;
};
static_assert(BoundedTcpServer::kAcceptBatch < BoundedTcpServer::kMaxConnections,
              "the oldest connection, the one a new one closes, is always handed out");
