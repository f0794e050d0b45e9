// The ICMP echo on Linux: a fresh socket per echo, the unprivileged datagram ICMP socket
// first, a raw ICMP socket (root or CAP_NET_RAW) as fallback. Handed to GenericWinsockModule.
#pragma once

#include "IcmpEcho.h"

class LinuxIcmpEcho : public IcmpEcho {
public:
    // Status 0 with the round-trip time for our reply; the ICMP error's status when one
    // about our request arrives; 11016 when only a source quench came; 11010 when nothing
    // came before the deadline; a status from errno when sending fails; 11050 when neither
    // kind of socket can be opened. Never sends with SO_BROADCAST.
    EchoResult Echo(quint32 destination, const QByteArray& payload, int timeoutMs) override;
};
