// The network work of one measurement, as the ping cycle calls it. GenericWinsockModule is
// the real one; tests of the ping cycle use a fake.
#pragma once

#include <QString>
#include <QtGlobal>

// The part of the platform's echo reply record that the program reads.
struct EchoReply {
    quint32 Status = 0;
    quint32 RoundTripTime = 0; // ms
};

class EchoProbe {
public:
    virtual ~EchoProbe() = default;
    virtual bool StartWinsock() = 0;
    virtual void StopWinsock() = 0;
    // Dotted IPv4 text of the host's first address; for a host without IPv4 address its first
    // IPv6 address in the usual IPv6 text; empty when the lookup fails.
    virtual QString ResolveHost(const QString& host) = 0;
    // Echo status: 0 for a reply (reply.RoundTripTime then holds the ms), -1 for an address
    // text that is no IPv4 or IPv6 address, otherwise an IP status code (11001..11255).
    // Called from one thread at a time (the measurement worker's or the window's).
    virtual qint32 SendEcho(const QString& address, const QString& payload, EchoReply& reply) = 0;
};
