// The ICMP and ICMPv6 echo on Linux: a fresh socket per echo, the unprivileged datagram socket
// first, a raw socket (root or CAP_NET_RAW) as fallback. Handed to GenericWinsockModule.
// Keeps no state between echoes: any thread may call it.
#pragma once

#include "IcmpEcho.h"

class LinuxIcmpEcho : public IcmpEcho {
public:
    // Status 0 with the round-trip time for our reply; the ICMP error's status when one
    // about our request arrives; 11016 when only a source quench came; 11010 when nothing
    // came before the deadline; a status from errno when sending fails; 11050 when neither
    // kind of socket can be opened. Never sends with SO_BROADCAST. A reply counts only from the
    // address the request went to; 0.0.0.0 and :: go to the local address the kernel picks
    // for them (as iputils ping does), which must then answer. Every request carries a fresh
    // random sequence and token (EchoToken.h) that the answer must carry back. When another
    // local socket binds our identifier while the answer is late (and so takes it), the
    // request goes out again from a fresh socket within the same timeoutMs.
    EchoResult Echo(const IpAddress& destination, const QByteArray& payload,
                    int timeoutMs) override;
};
