// How every answer of the metrics server is written: with its length, and with the
// connection closed after it when the request asks for that ("Connection: close", or HTTP/1.0
// without "Connection: keep-alive"), so that such a client is not kept waiting for the time
// limit. Every answer carries the same safety headers (a Content-Security-Policy that allows
// nothing from elsewhere and no inline script or style, no content sniffing, no referrer, no
// caching without asking again), whatever route gives it. A HEAD request gets the headers of
// the answer, its length included, without the body. Every route of the server answers
// through Answer, or through AnswerLater and GiveAnswer for an answer made on another thread;
// answers on one connection go out in the order of its requests (AnswerOrder). The serving
// thread.
#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>

#include <memory>

// True when the connection is to be closed after the answer to request; http10 says whether
// the client speaks HTTP/1.0.
bool WantsClose(const QByteArray& connectionHeader, bool http10);

// The Content-Security-Policy every answer carries.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// extra: further headers of this answer (an ETag, say), written after the usual ones.
void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
            QHttpServerResponder::StatusCode status, const QByteArray& contentType = {},
            const QByteArray& body = {}, const QByteArray& allow = {},
            const HeaderPairs& extra = {});

// An answer that another thread makes: it keeps the request's place on its connection and what
// of the request decides the answer's form (HEAD, close after it), so the request itself need
// not outlive the handler. Copyable; the serving thread only.
struct LaterAnswer {
    struct Held;
    std::shared_ptr<Held> held;
};

LaterAnswer AnswerLater(const QHttpServerRequest& request, QHttpServerResponder&& responder);
// Writes the answer held by later (once; a connection that has gone meanwhile gets nothing).
void GiveAnswer(const LaterAnswer& later, QHttpServerResponder::StatusCode status,
                const QByteArray& contentType = {}, const QByteArray& body = {},
                const QByteArray& allow = {}, const HeaderPairs& extra = {});
