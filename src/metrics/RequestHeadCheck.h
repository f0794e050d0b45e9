// Checks the requests on one connection as their bytes arrive, before the HTTP server parses
// them, for what its parser lets through: a head (request line and headers) longer than
// kMaxHeadBytes gets 431; a Content-Length that is not a plain decimal number, two that differ,
// a Transfer-Encoding (no request to this server carries a body in chunks), or a path with a
// percent-escape of a letter, digit or "-._~" (which the URL parser turns into another path
// before routing and the Host rule see it; no address here is written so) get 400. It
// follows the framing (a head, then Content-Length bytes of body) to find the next request's
// head. Pure; one per connection.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class RequestHeadCheck {
public:
    static constexpr qsizetype kMaxHeadBytes = 8 * 1024;

    // Takes the connection's next bytes: 0 while everything so far is acceptable, else the
    // status to answer with before the connection is closed (and the same for all later bytes).
    int Feed(QByteArrayView bytes);

private:
    // The status for a whole head, or 0 and the length of the body that follows it.
    static int Check(QByteArrayView head, qint64& bodyLength);

    QByteArray head_;
    qint64 bodyLeft_ = 0;
    int verdict_ = 0;
};
