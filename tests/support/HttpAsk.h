// Test support: one HTTP request as raw bytes over a real TCP connection to a server on
// loopback, and its reply read whole (by its Content-Length; a HEAD or 304 reply has no body).
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

struct HttpReply {
    int status = 0; // 0: no whole reply came
    QByteArray head;
    QByteArray body;
    // A header's value (the name without regard to case); empty when it is missing.
    QByteArray Header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// from: the client's own address (the system's choice when null).
inline HttpReply AskHttp(quint16 port, const QByteArray& request, const QHostAddress& from = {},
                         int deadlineMs = 10'000) {
    QTcpSocket socket;
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(deadlineMs))
        return {};
    socket.write(request);
    const bool noBody = request.startsWith("HEAD ");
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < deadlineMs) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            HttpReply reply;
            reply.head = data.left(end);
            reply.status = reply.head.mid(9, 3).toInt();
            const qsizetype length =
                noBody || reply.status == 304 ? 0 : reply.Header("Content-Length").toLongLong();
            if (data.size() >= end + 4 + length) {
                reply.body = data.mid(end + 4, length);
                return reply;
            }
        }
        if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        data += socket.readAll();
    }
    return {};
}
