#include "WebPageServer.h"

#include "metrics/HttpAnswer.h"

PageServer ServeWebSite(std::shared_ptr<WebSite> site) {
    return [site = std::move(site)](const QHttpServerRequest& request,
                                    QHttpServerResponder&& responder) {
        WebRequest asked;
        asked.method = request.method();
        asked.path = request.url().path(QUrl::FullyEncoded).toLatin1();
        asked.query = request.query();
        asked.ifNoneMatch = request.value("If-None-Match");
        const WebAnswer answer = site->Serve(asked);
        HeaderPairs extra;
        if (!answer.etag.isEmpty())
            extra.append({"ETag", answer.etag});
        Answer(request, std::move(responder), QHttpServerResponder::StatusCode(answer.status),
               answer.contentType, answer.body, answer.allow, extra);
    };
}
