#include "WebPageServer.h"

#include "PageWorker.h"
#include "metrics/ConnectionRateLimit.h"
#include "metrics/HttpAnswer.h"

#include <QObject>

namespace {

using Status = QHttpServerResponder::StatusCode;

// What the pages share on the serving thread: the worker, and an object there that the
// worker's answers come back to.
struct PageService {
    explicit PageService(std::shared_ptr<WebSite> site) : site(std::move(site)) {}
    // The worker ends (its running page done) before the object its answers come back to.
    ~PageService() {
        worker.reset();
        delete home;
    }
    std::shared_ptr<WebSite> site;
    QObject* home = nullptr;
    std::unique_ptr<PageWorker> worker = std::make_unique<PageWorker>();
};

void Give(const LaterAnswer& later, const WebAnswer& answer) {
    HeaderPairs extra;
    if (!answer.etag.isEmpty())
        extra.append({"ETag", answer.etag});
    GiveAnswer(later, Status(answer.status), answer.contentType, answer.body, answer.allow, extra);
}

} // namespace

PageServer ServeWebSite(std::shared_ptr<WebSite> site) {
    auto service = std::make_shared<PageService>(std::move(site));
    return [service](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        if (!service->home)
            service->home = new QObject; // on the serving thread, at its first request
        WebRequest asked;
        asked.method = request.method();
        asked.path = request.url().path(QUrl::FullyEncoded).toLatin1();
        asked.query = request.query();
        asked.ifNoneMatch = request.value("If-None-Match");
        LaterAnswer later = AnswerLater(request, std::move(responder));
        QObject* home = service->home;
        const std::shared_ptr<WebSite>& site = service->site;
        const PageWorker* worker = service->worker.get(); // outlives its jobs
        const bool taken = service->worker->Submit(
            ConnectionRateLimit::KeyOf(request.remoteAddress()),
            [site, home, worker, asked = std::move(asked), later]() mutable {
                // The server ending stops a long reading of day files.
                WebAnswer answer = site->Serve(asked, [worker] { return worker->Stopping(); });
                QMetaObject::invokeMethod(
                    home,
                    [later = std::move(later), answer = std::move(answer)] { Give(later, answer); },
                    Qt::QueuedConnection);
            });
        if (!taken)
            GiveAnswer(later, Status::ServiceUnavailable, "text/plain; charset=utf-8",
                       "Zu viele Anfragen auf einmal; bitte gleich noch einmal.\n", {},
                       {{"Retry-After", "1"}});
    };
}
