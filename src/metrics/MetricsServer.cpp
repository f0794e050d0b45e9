#include "MetricsServer.h"

#include "BoundedTcpServer.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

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
    thread_.setObjectName(QStringLiteral("metrics"));
    thread_.start();
}

MetricsServer::~MetricsServer() {
    if (home_) {
        QObject* home = home_;
        QMetaObject::invokeMethod(
            home, [home] { delete home; }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

bool MetricsServer::Start(const QHostAddress& address, quint16 port) {
    if (home_)
        return false;
    home_ = new QObject;
    home_->moveToThread(&thread_);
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
