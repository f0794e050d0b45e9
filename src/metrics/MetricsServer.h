// Serves the metrics page (GET /metrics) over HTTP from a thread of its own, so that a slow
// or hostile client never holds up a measurement and a measurement never holds up serving.
// /metrics answers any Host; every other path answers only a Host that HostHeaderRule allows
// (the machine's own names and webHostNames) and gives 421 for any other. Both decisions take
// the path as sent, percent-encoding kept ("/%6detrics" is not /metrics). With a login
// (ServerAccess) every request without a valid one gets 401 before any of that; with TLS every
// connection is encrypted. Each answer goes out
// through HttpAnswer's Answer (closing the connection where the request asks for it).
// Pages beside /metrics are served by a PageServer that whoever starts the server hands in
// (this folder knows nothing of them); without one, every other path is 404.
// Threads: construct, Start, Port and destroy on one thread (the window's or the headless
// program's main thread); OpenConnections from any thread. The page is rendered from the
// board on the serving thread.
#pragma once

#include "MetricsBoard.h"
#include "ServerAccess.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

// Serves one request for a path other than /metrics whose Host is allowed, whatever its
// method (it answers 405 itself where it must). Runs on the serving thread and answers
// through Answer, or hands the work elsewhere and answers through AnswerLater/GiveAnswer, so
// that /metrics never waits for a page.
using PageServer = std::function<void(const QHttpServerRequest&, QHttpServerResponder&&)>;

class MetricsServer final {
public:
    explicit MetricsServer(MetricsBoard& board);
    // Returns once the serving thread has ended entirely, its thread-local clean-up included.
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Starts listening; false when the address and port cannot be bound (in use, no such
    // address). Port 0 picks a free port (for tests), then Port() tells it. webHostNames are
    // names (as ParseWebHostNames gives them) that pages other than /metrics answer beside
    // the machine's own. pages serves those pages (nullptr: none). access: TLS and login.
    bool Start(const QHostAddress& address, quint16 port, const QStringList& webHostNames = {},
               PageServer pages = nullptr, const ServerAccess& access = {});
    quint16 Port() const { return port_; }
    // Any thread: connections open right now.
    int OpenConnections() const { return openConnections_; }
    // Runs fn on the serving thread and returns when it has run (for tests).
    void RunOnServingThread(const std::function<void()>& fn);

private:
    MetricsBoard& board_;
    // A plain thread, not a QThread: QThread::wait returns before the thread's thread-local
    // destructors have run (OpenSSL's, whose state Qt's HTTP server sets up on this thread),
    // and a process that ends meanwhile frees OpenSSL's globals under them.
    std::thread thread_;
    QObject* home_ = nullptr; // lives on the serving thread and owns the servers there
    bool started_ = false;
    quint16 port_ = 0;
    std::atomic<int> openConnections_{0};
};
