#include "MetricsServer.h"

#include "BoundedTcpServer.h"

#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <future>

#include <pthread.h>

namespace {

void AddRoutes(QHttpServer& http, MetricsBoard& board) {
    http.route(QStringLiteral("/metrics"), [&board](const QHttpServerRequest& request) {
        if (request.method() != QHttpServerRequest::Method::Get)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::MethodNotAllowed);
        const MetricsFormat format = MetricsFormatFor(request.value("Accept"));
        return QHttpServerResponse(MetricsContentType(format), board.Render(format));
    });
    // Every other path answers 404, the HTTP server's own reply for a path without a route.
}

} // namespace

MetricsServer::MetricsServer(MetricsBoard& board) : board_(board) {
    std::promise<QObject*> made;
    std::future<QObject*> home = made.get_future();
    thread_ = std::thread([made = std::move(made)]() mutable {
        pthread_setname_np(pthread_self(), "metrics");
        QEventLoop loop; // gives this thread its event dispatcher
        auto* home = new QObject;
        // Deleting home (the destructor's last call here) ends the loop and the thread.
        QObject::connect(home, &QObject::destroyed, &loop, [&loop] { loop.quit(); });
        made.set_value(home);
        loop.exec();
    });
    home_ = home.get();
}

MetricsServer::~MetricsServer() {
    QObject* home = home_;
    QMetaObject::invokeMethod(
        home, [home] { delete home; }, Qt::QueuedConnection);
    thread_.join();
}

void MetricsServer::RunOnServingThread(const std::function<void()>& fn) {
    QMetaObject::invokeMethod(home_, fn, Qt::BlockingQueuedConnection);
}

bool MetricsServer::Start(const QHostAddress& address, quint16 port) {
    if (started_)
        return false;
    started_ = true;
    bool listening = false;
    quint16 bound = 0;
    // Blocks only while the sockets are made on the serving thread.
    QMetaObject::invokeMethod(
        home_,
        [this, address, port, &listening, &bound] {
            auto* tcp = new BoundedTcpServer(openConnections_, home_);
            if (!tcp->listen(address, port)) {
                delete tcp;
                return;
            }
            auto* http = new QHttpServer(home_);
            AddRoutes(*http, board_);
            http->bind(tcp);
            listening = true;
            bound = tcp->serverPort();
        },
        Qt::BlockingQueuedConnection);
    port_ = bound;
    return listening;
}
