#include "HttpAnswer.h"

#include "BoundedTcpServer.h"

#include <QTcpSocket>

#include <vector>

bool WantsClose(const QByteArray& connectionHeader, bool http10) {
    bool close = false;
    bool keepAlive = false;
    for (const QByteArray& token : connectionHeader.split(',')) {
        const QByteArray option = token.trimmed().toLower();
        close = close || option == "close";
        keepAlive = keepAlive || option == "keep-alive";
    }
    return close || (http10 && !keepAlive);
}

void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
            QHttpServerResponder::StatusCode status, const QByteArray& contentType,
            const QByteArray& body, const QByteArray& allow, const HeaderPairs& extra) {
    QTcpSocket* socket = responder.socket();
    const bool close =
        WantsClose(request.value("Connection"),
                   socket && socket->property(BoundedTcpServer::kHttp10Property).toBool());
    responder.writeStatusLine(status);
    if (!contentType.isEmpty())
        responder.writeHeader("Content-Type", contentType);
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Cache-Control", "no-cache");
    for (const auto& [name, value] : extra)
        responder.writeHeader(name, value);
    if (close)
        responder.writeHeader("Connection", "close");
    // 304 has no body and names no length (the length would be the one of the picture the
    // client keeps).
    const bool notModified = status == QHttpServerResponder::StatusCode::NotModified;
    if (!notModified)
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // HEAD: the length of the body that GET would bring, and no body (writing an empty one
    // ends the headers).
    if (notModified || request.method() == QHttpServerRequest::Method::Head)
        responder.writeBody(QByteArray());
    else
        responder.writeBody(body);
    if (close && socket)
        socket->disconnectFromHost(); // after what is written has gone out
}
