/*
 * Runs the echo probe over the NameLookup and IcmpEcho it is given, holding only references to
 * them, so both must outlive it. ResolveHost turns a host into address text. SendEcho parses such
 * text back through EchoDestination, checks the payload size, runs one echo and copies status and
 * time into the reply record. Winsock start and stop do nothing on this platform.
 */
#include "GenericWinsockModule.h"

#include <limits>

GenericWinsockModule::GenericWinsockModule(NameLookup& lookup, IcmpEcho& echo)
    : lookup_(lookup), echo_(echo) {}

bool GenericWinsockModule::StartWinsock() {
    return true;
}

void GenericWinsockModule::StopWinsock() {}

std::optional<IpAddress> EchoDestination(const QString& address) {
    // Only a strict dotted quad is tried as IPv4; any other text falls through to IPv6 parsing.
    if (const std::optional<quint32> ipv4 = ParseDottedQuad(address)) {
        // 255.255.255.255 equals the failure marker of the classic address conversion.
        if (*ipv4 == 0xFFFFFFFFu)
            return std::nullopt;
        return IpAddress(*ipv4);
    }
    std::optional<IpAddress> destination = ParseIpv6Text(address);
    // An IPv4-mapped address (::ffff:a.b.c.d) names an IPv4 host: ICMPv6 cannot reach it.
    if (destination && destination->IsIpv4Mapped())
        destination = IpAddress(destination->MappedIpv4());
    return destination;
}

QString GenericWinsockModule::ResolveHost(const QString& host) {
    // A typed IPv6 address is checked first, so it never reaches the resolver; text that looks
    // like one but does not parse gives the empty text.
    if (LooksLikeIpv6Address(host)) {
        const std::optional<IpAddress> typed = ParseIpv6Text(host);
        return typed ? FormatIpv6(*typed) : QString();
    }
    const QByteArray name = host.toUtf8();
    const QList<quint32> addresses = lookup_.LookupIpv4(name);
    if (!addresses.isEmpty())
        return FormatDottedQuad(addresses.first());
    const QList<IpAddress> ipv6Addresses = lookup_.LookupIpv6(name);
    if (ipv6Addresses.isEmpty())
        return {};
    return FormatIpv6(ipv6Addresses.first());
}

qint32 GenericWinsockModule::SendEcho(const QString& address, const QString& payload,
                                      EchoReply& reply) {
    const std::optional<IpAddress> destination = EchoDestination(address);
    if (!destination)
        return kStatusBadAddress;
    const QByteArray bytes = payload.toUtf8();
    // The status starts as buffer too small, so an oversized payload returns it without an echo;
    // kMaxPayloadBytes works out to 278 - 28 - 8 = 242 bytes.
    qint32 status = kStatusBufferTooSmall;
    qint64 roundTripUs = 0;
    if (bytes.size() <= kMaxPayloadBytes) {
        const EchoResult result = echo_.Echo(*destination, bytes, kEchoTimeoutMs);
        status = result.status;
        // A round trip counts only for a success; every error reports 0.
        roundTripUs = result.status == kStatusSuccess ? result.roundTripUs : 0;
    }
    // Microseconds become whole ms by truncation (1999 us gives 1 ms), a negative time counts as
    // 0, and the result is capped at the quint32 maximum.
    const qint64 roundTripMs = std::max<qint64>(roundTripUs, 0) / 1000;
    reply.Status = quint32(status);
    reply.RoundTripTime =
        quint32(std::min<qint64>(roundTripMs, std::numeric_limits<quint32>::max()));
    return status;
}
