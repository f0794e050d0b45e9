// A TCP server for the metrics page that keeps what clients can cost bounded: at most
// kMaxConnections open at once (a new one closes the oldest, so that idle connections can
// never lock a scraper out), at most kMaxRequestBytes read from one connection, and no
// connection kept longer than kConnectionLifetimeMs. Lives on the serving thread; the HTTP
// server reads from the connections it hands out. OpenConnections may be read from any thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

class BoundedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 64;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kConnectionLifetimeMs = 5'000;

    explicit BoundedTcpServer(std::atomic<int>& openConnections, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::atomic<int>& open_;
    QList<QPointer<QTcpSocket>> connections_; // oldest first
};
