/*
 * Writes every answer of the server in one fixed form and hands the writing to AnswerOrder, so
 * that answers on a connection leave in request order. FormOf reads the two things that shape an
 * answer while the request still exists: whether it is HEAD, and whether the connection closes
 * afterwards. Answer queues the write at once through AnswerOrder::Send. AnswerLater instead
 * reserves a place and keeps the responder and form in a shared Held, and GiveAnswer later fills
 * that place with the same Write.
 */
#include "HttpAnswer.h"

#include "AnswerOrder.h"
#include "BoundedTcpServer.h"

#include <QTcpSocket>

// Each comma-separated token is compared trimmed and in lower case. "Keep-Alive, close" closes
// because close wins, and an absent header closes only an HTTP/1.0 connection.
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

namespace {

// What of a request decides its answer's form.
struct Form {
    bool head = false;
    bool close = false;
};

Form FormOf(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The HTTP/1.0 flag is read from the socket property named by
    // BoundedTcpServer::kHttp10Property; without a socket the request counts as not HTTP/1.0.
    return {request.method() == QHttpServerRequest::Method::Head,
            WantsClose(request.value("Connection"),
                       socket && socket->property(BoundedTcpServer::kHttp10Property).toBool())};
}

void Write(QHttpServerResponder& responder, Form form, QHttpServerResponder::StatusCode status,
           const QByteArray& contentType, const QByteArray& body, const QByteArray& allow,
           const HeaderPairs& extra) {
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
    if (form.close)
        responder.writeHeader("Connection", "close");
    // 304 has no body and names no length (the length would be the one of the picture the
    // client keeps).
    const bool notModified = status == QHttpServerResponder::StatusCode::NotModified;
    if (!notModified)
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // HEAD: the length of the body that GET would bring, and no body (writing an empty one
    // ends the headers).
    if (notModified || form.head)
        responder.writeBody(QByteArray());
    else
        responder.writeBody(body);
    if (form.close && responder.socket())
        responder.socket()->disconnectFromHost(); // after what is written has gone out
}

} // namespace

struct LaterAnswer::Held {
    std::shared_ptr<AnswerOrder::Place> place;
    QHttpServerResponder responder;
    Form form;
};

void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
            QHttpServerResponder::StatusCode status, const QByteArray& contentType,
            const QByteArray& body, const QByteArray& allow, const HeaderPairs& extra) {
    QTcpSocket* socket = responder.socket();
    const Form form = FormOf(request, socket);
    // The move-only responder goes into a shared_ptr, so the lambda, which captures by copy,
    // shares it and keeps it alive until AnswerOrder runs it.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    AnswerOrder::Send(socket, [=] { Write(*held, form, status, contentType, body, allow, extra); });
}

LaterAnswer AnswerLater(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    QTcpSocket* socket = responder.socket();
    const Form form = FormOf(request, socket);
    return {std::make_shared<LaterAnswer::Held>(
        LaterAnswer::Held{AnswerOrder::Reserve(socket), std::move(responder), form})};
}

void GiveAnswer(const LaterAnswer& later, QHttpServerResponder::StatusCode status,
                const QByteArray& contentType, const QByteArray& body, const QByteArray& allow,
                const HeaderPairs& extra) {
    // Copied so that the lambda holds its own reference to Held, keeping the responder and form
    // alive until AnswerOrder runs it, even if later is dropped first.
    const std::shared_ptr<LaterAnswer::Held> held = later.held;
    AnswerOrder::Fill(held->place, [=] {
        Write(held->responder, held->form, status, contentType, body, allow, extra);
    });
}
