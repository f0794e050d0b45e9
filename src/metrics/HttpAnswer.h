// How every answer of the metrics server is written: with its length, and with the
// connection closed after it when the request asks for that ("Connection: close", or HTTP/1.0
// without "Connection: keep-alive"), so that such a client is not kept waiting for the time
// limit. Every route of the server answers through Answer. The serving thread.
#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

// True when the connection is to be closed after the answer to request; http10 says whether
// the client speaks HTTP/1.0.
bool WantsClose(const QByteArray& connectionHeader, bool http10);

void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder,
            QHttpServerResponder::StatusCode status, const QByteArray& contentType = {},
            const QByteArray& body = {}, const QByteArray& allow = {});
