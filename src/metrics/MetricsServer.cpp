#include "MetricsServer.h"

#include "BoundedTcpServer.h"
#include "HostHeaderRule.h"
#include "HttpAnswer.h"

#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QHttpServerRouterRule>

#include <future>

#include <pthread.h>

namespace {

using Status = QHttpServerResponder::StatusCode;

const QString kMetricsPath = QStringLiteral("/metrics");

// The path every decision here is taken on: as the client sent it, percent-encoding kept (the
// pages take theirs the same way). "/%6detrics" is not /metrics: it is a page's path, which
// the Host rule applies to, and no page has it.
bool IsMetricsPath(const QHttpServerRequest& request) {
    return request.url().path(QUrl::FullyEncoded) == kMetricsPath;
}

// Matches every request for a page other than /metrics whose Host is not one this server
// answers (HostHeaderRule): it gets 421 before any other route is looked at.
class ForeignHostRule final : public QHttpServerRouterRule {
public:
    ForeignHostRule(QStringList names, RouterHandler handler)
        : QHttpServerRouterRule(QStringLiteral("/"), std::move(handler)), names_(std::move(names)) {
    }

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch*) const override {
        return !IsMetricsPath(request) && !HostHeaderAllowed(request.value("Host"), names_);
    }

private:
    QStringList names_;
};

// Matches /metrics (IsMetricsPath), whatever the method.
class MetricsPathRule final : public QHttpServerRouterRule {
public:
    explicit MetricsPathRule(RouterHandler handler)
        : QHttpServerRouterRule(kMetricsPath, std::move(handler)) {}

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch*) const override {
        return IsMetricsPath(request);
    }
};

// Methods this server serves on no path at all.
bool NeverServed(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    return method == M::Unknown || method == M::Connect || method == M::Trace;
}

void AddRoutes(QHttpServer& http, MetricsBoard& board, const QStringList& hostNames,
               PageServer pages) {
    // First: the rule for the Host of every page but /metrics. Routes added after it (pages,
    // their JSON) are only reached with an allowed Host.
    http.route<ForeignHostRule>(
        hostNames, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            Answer(request, std::move(responder), Status::MisdirectedRequest,
                   "text/plain; charset=utf-8",
                   "Dieser Server antwortet nur unter seiner Adresse, localhost, dem Namen des "
                   "Rechners oder einem Namen aus WebHostNames.\n");
        });
    // /metrics answers any Host, so that scraping by any name keeps working.
    http.route<MetricsPathRule>(
        [&board](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (request.method() != QHttpServerRequest::Method::Get) {
                Answer(request, std::move(responder), Status::MethodNotAllowed, {}, {}, "GET");
                return;
            }
            const MetricsFormat format = MetricsFormatFor(request.value("Accept"));
            Answer(request, std::move(responder), Status::Ok, MetricsContentType(format),
                   board.Render(format));
        });
    // No route: 405 for a method the route above does not take (TRACE, CONNECT, methods Qt
    // does not name) on /metrics; every other path goes to the pages, or without them 405 for
    // a method served nowhere and 404 for the rest.
    http.setMissingHandler([pages = std::move(pages)](const QHttpServerRequest& request,
                                                      QHttpServerResponder&& responder) {
        if (IsMetricsPath(request))
            Answer(request, std::move(responder), Status::MethodNotAllowed, {}, {}, "GET");
        else if (pages)
            pages(request, std::move(responder));
        else if (NeverServed(request.method()))
            Answer(request, std::move(responder), Status::MethodNotAllowed, {}, {}, "GET");
        else
            Answer(request, std::move(responder), Status::NotFound);
    });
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

bool MetricsServer::Start(const QHostAddress& address, quint16 port,
                          const QStringList& webHostNames, PageServer pages,
                          const ServerAccess& access) {
    if (started_)
        return false;
    started_ = true;
    bool listening = false;
    quint16 bound = 0;
    QStringList hostNames = OwnHostNames();
    for (const QString& name : webHostNames)
        if (!hostNames.contains(name))
            hostNames << name;
    // Blocks only while the sockets are made on the serving thread.
    QMetaObject::invokeMethod(
        home_,
        [this, address, port, &hostNames, &listening, &bound, &pages, &access] {
            auto* tcp = new BoundedTcpServer(openConnections_, home_);
            tcp->SetSocketAdopter(AdopterFor(access));
            if (!tcp->listen(address, port)) {
                delete tcp;
                return;
            }
            auto* http = new QHttpServer(home_);
            GuardRoutes(*http, access); // before every other route
            AddRoutes(*http, board_, hostNames, std::move(pages));
            http->bind(tcp);
            listening = true;
            bound = tcp->serverPort();
        },
        Qt::BlockingQueuedConnection);
    port_ = bound;
    return listening;
}
