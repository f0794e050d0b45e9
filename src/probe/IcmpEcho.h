// One ICMP echo request and the wait for its outcome, as GenericWinsockModule's SendEcho
// calls it. LinuxIcmpEcho is the real one; tests may use a fake.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Which kind of socket carried the echo.
enum class EchoSocketKind { None, Datagram, Raw };

struct EchoResult {
    qint32 status = 0;      // 0 for a reply, otherwise an IP status code (11001..11255)
    qint64 roundTripUs = 0; // send to receipt in microseconds, for a reply
    EchoSocketKind socketKind = EchoSocketKind::None;
};

class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    // Sends one echo request with the payload bytes to the IPv4 address (host byte order) and
    // waits at most timeoutMs for the reply or an ICMP error about it.
    virtual EchoResult Echo(quint32 destination, const QByteArray& payload, int timeoutMs) = 0;
};
