// One ICMP echo request and the wait for its outcome, as GenericWinsockModule's SendEcho
// calls it. LinuxIcmpEcho is the real one; tests may use a fake.
#pragma once

#include "IpAddress.h"

#include <QByteArray>
#include <QtGlobal>

// Which kind of socket carried the echo.
enum class EchoSocketKind { None, Datagram, Raw };

struct EchoResult {
    qint32 status = 0;      // 0 for a reply, otherwise an IP status code (11001..11255)
    qint64 roundTripUs = 0; // send to receipt in microseconds, for a reply
    EchoSocketKind socketKind = EchoSocketKind::None;
    // For a reply: our own monotonic clock from before sendto to after the reply was read
    // (what the round trip falls back to), and whether roundTripUs came from the kernel's
    // send and receipt stamps instead.
    qint64 clockRoundTripUs = 0;
    bool fromKernelStamps = false;
    // How often another socket took the identifier while the answer was awaited, and the
    // request went out again from a fresh one.
    int identifierReopens = 0;
};

class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    // Sends one echo request with the payload bytes to the IPv4 or IPv6 address and waits at
    // most timeoutMs for the reply or an ICMP error about it. Safe to call from any one thread
    // at a time per object (the real one keeps no state between calls).
    virtual EchoResult Echo(const IpAddress& destination, const QByteArray& payload,
                            int timeoutMs) = 0;
};
