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
            const QByteArray& body, const QByteArray& allow) {
    QTcpSocket* socket = responder.socket();
    const bool close =
        WantsClose(request.value("Connection"),
                   socket && socket->property(BoundedTcpServer::kHttp10Property).toBool());
    responder.writeStatusLine(status);
    if (!contentType.isEmpty())
        responder.writeHeader("Content-Type", contentType);
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    if (close)
        responder.writeHeader("Connection", "close");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
    if (close && socket)
        socket->disconnectFromHost(); // after what is written has gone out
}
