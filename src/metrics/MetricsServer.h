// Serves the metrics page (GET /metrics) over HTTP from a thread of its own, so that a slow
// or hostile client never holds up a measurement and a measurement never holds up serving.
// Made, started and destroyed on one thread (the window's or the headless program's main
// thread); the page is rendered from the board on the serving thread.
#pragma once

#include "MetricsBoard.h"

#include <QHostAddress>
#include <QThread>

#include <atomic>

class MetricsServer final {
public:
    explicit MetricsServer(MetricsBoard& board);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts listening; false when the address and port cannot be bound (in use, no such
    // address). Port 0 picks a free port (for tests), then Port() tells it.
    bool Start(const QHostAddress& address, quint16 port);
    quint16 Port() const { return port_; }
    // Any thread: connections open right now.
    int OpenConnections() const { return openConnections_; }

private:
    MetricsBoard& board_;
    QThread thread_;
    QObject* home_ = nullptr; // lives on the serving thread and owns the servers there
    quint16 port_ = 0;
    std::atomic<int> openConnections_{0};
};
