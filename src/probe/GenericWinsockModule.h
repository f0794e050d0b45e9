// The echo probe: name lookup and one ICMP echo per measurement, as the ping cycle calls it.
// Chief header of the probe; the program builds it over GetAddrInfoLookup and LinuxIcmpEcho.
#pragma once

#include "EchoProbe.h"
#include "EchoStatusText.h"
#include "GetAddrInfoLookup.h"
#include "IcmpEcho.h"
#include "IpAddress.h"
#include "IpStatus.h"
#include "Ipv4Text.h"
#include "LinuxIcmpEcho.h"
#include "NameLookup.h"

#include <optional>

// Where an echo to the address text goes: a strict dotted quad (255.255.255.255 refused) or an
// IPv6 address text (an IPv4-mapped one as its IPv4 address); nothing for any other text.
std::optional<IpAddress> EchoDestination(const QString& address);

class GenericWinsockModule : public EchoProbe {
public:
    static constexpr int kEchoTimeoutMs = 500;
    // The reply record the platform fills: its fixed part, then room for the echoed data
    // and an ICMP error's 8 bytes. A longer payload would not fit.
    static constexpr int kReplyBufferBytes = 278;
    static constexpr int kMaxPayloadBytes = kReplyBufferBytes - 28 - 8;

    GenericWinsockModule(NameLookup& lookup, IcmpEcho& echo);

    // Linux sockets need no start-up: always true.
    bool StartWinsock() override;
    // Nothing to clean up, so no warning is ever shown.
    void StopWinsock() override;
    // The host name goes to the lookup unchanged (as UTF-8); the first IPv4 address as
    // dotted text. Only a name without any IPv4 address is looked up again for IPv6: its
    // first IPv6 address in the usual IPv6 text. A typed IPv6 address (brackets and a zone
    // such as "fe80::1%lo" allowed) is taken as it is, without a lookup, in the usual text.
    // The empty text when the lookup fails or finds no address.
    QString ResolveHost(const QString& host) override;
    // -1 without sending when the address is neither a strict dotted quad (255.255.255.255
    // refused) nor an IPv6 address text (the reply record is left as it is); otherwise one
    // ICMP or ICMPv6 echo with the payload's UTF-8 bytes
    // and a 500 ms time-out; the status goes into reply.Status and is returned, the
    // round-trip time into reply.RoundTripTime in whole ms rounded down (a reply under
    // 1 ms is 0 ms), 0 when no reply came. A payload longer than kMaxPayloadBytes gives
    // 11001 (buffer too small) without sending.
    qint32 SendEcho(const QString& address, const QString& payload, EchoReply& reply) override;

private:
    NameLookup& lookup_;
    IcmpEcho& echo_;
};
