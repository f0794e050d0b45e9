#include "IcmpPacket.h"

#include "IpStatus.h"

#include <cerrno>

namespace {
quint16 Read16(std::span<const quint8> bytes, std::size_t at) {
    return quint16((bytes[at] << 8) | bytes[at + 1]);
}

quint32 Read32(std::span<const quint8> bytes, std::size_t at) {
    return (quint32(bytes[at]) << 24) | (quint32(bytes[at + 1]) << 16) |
           (quint32(bytes[at + 2]) << 8) | quint32(bytes[at + 3]);
}

bool IsOurEchoHeader(std::span<const quint8> icmp, quint8 type, const EchoKey& key) {
    if (icmp.size() < kIcmpHeaderBytes || icmp[0] != type)
        return false;
    if (key.checkIdentifier && Read16(icmp, 4) != key.identifier)
        return false;
    return Read16(icmp, 6) == key.sequence;
}

// The IPv4 header at the start of the bytes, if it is one: its length in bytes.
std::optional<std::size_t> Ipv4HeaderBytes(std::span<const quint8> packet) {
    if (packet.size() < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    const std::size_t headerBytes = std::size_t(packet[0] & 0x0F) * 4;
    if (headerBytes < 20 || headerBytes > packet.size())
        return std::nullopt;
    return headerBytes;
}

constexpr quint8 kProtocolIcmp = 1;
constexpr quint8 kNextHeaderIcmpv6 = 58;

quint8 RequestType(const EchoKey& key) {
    return key.destination.isIpv6 ? kIcmpv6EchoRequest : kIcmpEchoRequest;
}

quint8 ReplyType(const EchoKey& key) {
    return key.destination.isIpv6 ? kIcmpv6EchoReply : kIcmpEchoReply;
}

// ICMPv6 errors by the IPv4 code of the same meaning; code -1 stands for every other code
// of the type. The first row that fits wins.
struct Icmpv6ErrorRow {
    int type;
    int code;
    qint32 status;
};
constexpr Icmpv6ErrorRow kIcmpv6Errors[] = {
    {kIcmpv6DestUnreachable, 0, kStatusDestNetUnreachable},   // no route to destination
    {kIcmpv6DestUnreachable, 2, kStatusDestNetUnreachable},   // beyond the scope of the source
    {kIcmpv6DestUnreachable, 1, kStatusDestHostUnreachable},  // administratively prohibited
    {kIcmpv6DestUnreachable, 3, kStatusDestHostUnreachable},  // address unreachable
    {kIcmpv6DestUnreachable, 5, kStatusDestHostUnreachable},  // source address failed policy
    {kIcmpv6DestUnreachable, 6, kStatusDestHostUnreachable},  // reject route to destination
    {kIcmpv6DestUnreachable, 4, kStatusDestPortUnreachable},  // port unreachable
    {kIcmpv6DestUnreachable, -1, kStatusDestHostUnreachable}, // source routing and the rest
    {kIcmpv6PacketTooBig, -1, kStatusPacketTooBig},
    {kIcmpv6TimeExceeded, 1, kStatusTtlExpiredReassembly}, // fragment reassembly
    {kIcmpv6TimeExceeded, -1, kStatusTtlExpiredTransit},   // hop limit exceeded in transit
    {kIcmpv6ParameterProblem, -1, kStatusParameterProblem},
};

IcmpMatch Error(qint32 status) {
    return {IcmpMatchKind::Error, status};
}
} // namespace

quint16 InternetChecksum(std::span<const quint8> bytes) {
    quint32 sum = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += Read16(bytes, i);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    if (i < bytes.size())
        sum += quint32(bytes[i]) << 8; // an odd last byte is padded with a zero byte
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

std::vector<quint8> BuildEchoRequest(quint16 identifier, quint16 sequence,
                                     std::span<const quint8> payload) {
    std::vector<quint8> packet(kIcmpHeaderBytes + payload.size(), 0);
    packet[0] = kIcmpEchoRequest;
    packet[4] = quint8(identifier >> 8);
    packet[5] = quint8(identifier);
    packet[6] = quint8(sequence >> 8);
    packet[7] = quint8(sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + kIcmpHeaderBytes);
    const quint16 checksum = InternetChecksum(packet);
    packet[2] = quint8(checksum >> 8);
    packet[3] = quint8(checksum);
    return packet;
}

std::vector<quint8> BuildIcmpv6EchoRequest(quint16 identifier, quint16 sequence,
                                           std::span<const quint8> payload) {
    std::vector<quint8> packet(kIcmpHeaderBytes + payload.size(), 0);
    packet[0] = kIcmpv6EchoRequest;
    packet[4] = quint8(identifier >> 8);
    packet[5] = quint8(identifier);
    packet[6] = quint8(sequence >> 8);
    packet[7] = quint8(sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + kIcmpHeaderBytes);
    return packet;
}

std::optional<qint32> Icmpv6ErrorStatus(int type, int code) {
    for (const Icmpv6ErrorRow& row : kIcmpv6Errors) {
        if (row.type == type && (row.code == code || row.code == -1))
            return row.status;
    }
    return std::nullopt;
}

std::optional<qint32> ErrorStatusFor(const EchoKey& key, int type, int code) {
    return key.destination.isIpv6 ? Icmpv6ErrorStatus(type, code) : IcmpErrorStatus(type, code);
}

std::optional<qint32> IcmpErrorStatus(int type, int code) {
    switch (type) {
    case kIcmpDestUnreachable:
        switch (code) {
        case 0:  // network unreachable
        case 6:  // destination network unknown
        case 9:  // network administratively prohibited
        case 11: // network unreachable for the type of service
            return kStatusDestNetUnreachable;
        case 2:
            return kStatusDestProtUnreachable;
        case 3:
            return kStatusDestPortUnreachable;
        case 4:
            return kStatusPacketTooBig; // fragmentation needed
        default:
            return kStatusDestHostUnreachable; // 1 and every other (host) code
        }
    case kIcmpTimeExceeded:
        return code == 1 ? kStatusTtlExpiredReassembly : kStatusTtlExpiredTransit;
    case kIcmpParameterProblem:
        return kStatusParameterProblem;
    case kIcmpSourceQuench:
        return kStatusSourceQuench;
    default:
        return std::nullopt; // redirects and everything that is no error
    }
}

IcmpMatch ParseDatagramReply(std::span<const quint8> packet, const IpAddress& source,
                             const EchoKey& key) {
    if (source == key.destination && IsOurEchoHeader(packet, ReplyType(key), key))
        return {IcmpMatchKind::Reply, kStatusSuccess};
    return {};
}

IcmpMatch ParseDatagramError(std::span<const quint8> quotedEcho, quint8 type, quint8 code,
                             std::optional<IpAddress> originalDestination, const EchoKey& key) {
    if (originalDestination && !(*originalDestination == key.destination))
        return {};
    if (!IsOurEchoHeader(quotedEcho, RequestType(key), key))
        return {};
    if (const auto status = ErrorStatusFor(key, type, code))
        return Error(*status);
    return {};
}

IcmpMatch ParseRawIcmpv6Packet(std::span<const quint8> packet, const IpAddress& source,
                               const EchoKey& key) {
    if (!key.destination.isIpv6 || packet.size() < kIcmpHeaderBytes)
        return {};
    if (packet[0] == kIcmpv6EchoReply)
        return ParseDatagramReply(packet, source, key);
    const auto status = Icmpv6ErrorStatus(packet[0], packet[1]);
    if (!status)
        return {}; // our own request seen on loopback, neighbour discovery, other messages
    // The error quotes our request from its IPv6 header on: version 6, ICMPv6 right after the
    // fixed header (our request carries no extension header), our destination, our echo.
    const auto quoted = packet.subspan(kIcmpHeaderBytes);
    if (quoted.size() < kIpv6HeaderBytes + kIcmpHeaderBytes || (quoted[0] >> 4) != 6 ||
        quoted[6] != kNextHeaderIcmpv6 || !(IpAddress::Ipv6At(&quoted[24]) == key.destination))
        return {};
    if (!IsOurEchoHeader(quoted.subspan(kIpv6HeaderBytes), kIcmpv6EchoRequest, key))
        return {};
    return Error(*status);
}

IcmpMatch ParseRawPacket(std::span<const quint8> packet, const EchoKey& key) {
    if (key.destination.isIpv6)
        return {};
    const auto ipBytes = Ipv4HeaderBytes(packet);
    if (!ipBytes || packet[9] != kProtocolIcmp)
        return {};
    const auto icmp = packet.subspan(*ipBytes);
    if (icmp.size() < kIcmpHeaderBytes || InternetChecksum(icmp) != 0)
        return {};
    const quint8 type = icmp[0];
    if (type == kIcmpEchoReply) {
        if (IpAddress(Read32(packet, 12)) == key.destination &&
            IsOurEchoHeader(icmp, kIcmpEchoReply, key))
            return {IcmpMatchKind::Reply, kStatusSuccess};
        return {};
    }
    const auto status = IcmpErrorStatus(type, icmp[1]);
    if (!status)
        return {}; // our own request seen on loopback, redirects, other messages
    // The error quotes the IP header of our request and at least its 8-byte echo header.
    const auto quoted = icmp.subspan(kIcmpHeaderBytes);
    const auto quotedIpBytes = Ipv4HeaderBytes(quoted);
    if (!quotedIpBytes || quoted[9] != kProtocolIcmp ||
        !(IpAddress(Read32(quoted, 16)) == key.destination))
        return {};
    if (!IsOurEchoHeader(quoted.subspan(*quotedIpBytes), kIcmpEchoRequest, key))
        return {};
    return Error(*status);
}

qint32 StatusFromSendErrno(int error) {
    switch (error) {
    case ENETUNREACH:
        return kStatusDestNetUnreachable;
    case EHOSTUNREACH:
        return kStatusDestHostUnreachable;
    case EACCES:
        return kStatusBadDestination; // e.g. a broadcast address
    case EMSGSIZE:
        return kStatusPacketTooBig;
    case ENOBUFS:
    case ENOMEM:
    case EAGAIN:
        return kStatusNoResources;
    default:
        return kStatusGeneralFailure;
    }
}
