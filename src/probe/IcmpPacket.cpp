/*
 * Builds ICMP and ICMPv6 echo requests, maps error type and code to IP status codes, and decodes
 * received packets. The Read functions turn one socket kind's bytes into an unkeyed EchoAnswer.
 * The raw readers strip the IP header and the quoted IP header, then hand off to the datagram
 * readers. The Parse functions run those same readers and keep a result only when AnswersKey
 * accepts it for the EchoKey, through MatchOf. Every function is pure; StatusFromSendErrno maps
 * send errors.
 */
#include "IcmpPacket.h"

#include "IpStatus.h"

#include <algorithm>
#include <cerrno>

namespace {
// Big-endian read; the span's operator[] does no bounds check, so every caller has already checked
// the length.
quint16 Read16(std::span<const quint8> bytes, std::size_t at) {
    return quint16((bytes[at] << 8) | bytes[at + 1]);
}

quint32 Read32(std::span<const quint8> bytes, std::size_t at) {
    return (quint32(bytes[at]) << 24) | (quint32(bytes[at + 1]) << 16) |
           (quint32(bytes[at + 2]) << 8) | quint32(bytes[at + 3]);
}

// The IPv4 header at the start of the bytes, if it is one: its length in bytes.
std::optional<std::size_t> Ipv4HeaderBytes(std::span<const quint8> packet) {
    // The first nibble must be version 4, and 20 bytes is the smallest IPv4 header.
    if (packet.size() < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    // The low nibble counts 32-bit words: 0x45 gives 20 bytes, 0x46 gives 24.
    const std::size_t headerBytes = std::size_t(packet[0] & 0x0F) * 4;
    if (headerBytes < 20 || headerBytes > packet.size())
        return std::nullopt;
    return headerBytes;
}

// The bytes after the echo header, as far as a token reaches.
void KeepEchoedToken(std::span<const quint8> echo, EchoAnswer& answer) {
    // Callers have checked that the echo holds a whole 8-byte header. A quote with nothing after
    // it keeps 0 bytes.
    const auto data = echo.subspan(kIcmpHeaderBytes);
    answer.echoedTokenBytes = std::min(data.size(), kEchoTokenBytes);
    std::copy_n(data.begin(), answer.echoedTokenBytes, answer.echoedToken.begin());
}

constexpr quint8 kProtocolIcmp = 1;
constexpr quint8 kNextHeaderIcmpv6 = 58;

// ICMPv6 errors by the IPv4 code of the same meaning; code -1 stands for every other code
// of the type. The first row that fits wins.
struct Icmpv6ErrorRow {
    int type;
    int code;
    qint32 status;
};
// Rows are searched in order, so each type's specific codes come before its -1 catch-all, which
// would otherwise shadow them.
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

} // namespace

quint16 InternetChecksum(std::span<const quint8> bytes) {
    quint32 sum = 0;
    std::size_t i = 0;
    // The carry is folded back after every word, so the sum never exceeds 17 bits. Bytes 00 01 F2
    // 03 sum to 0xF204, and the result is 0x0DFB.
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
    // The buffer is zero-filled, so the checksum field is 0 while the sum is taken.
    std::vector<quint8> packet(kIcmpHeaderBytes + payload.size(), 0);
    packet[0] = kIcmpEchoRequest;
    packet[4] = quint8(identifier >> 8);
    packet[5] = quint8(identifier);
    packet[6] = quint8(sequence >> 8);
    packet[7] = quint8(sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + kIcmpHeaderBytes);
    // The checksum is taken over the finished packet and stored at bytes 2-3; summing the packet
    // again then gives 0.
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
    // No checksum is computed here; bytes 2-3 stay zero.
    return packet;
}

std::optional<qint32> Icmpv6ErrorStatus(int type, int code) {
    for (const Icmpv6ErrorRow& row : kIcmpv6Errors) {
        // The first row with the type and either the exact code or -1 gives the status; an unknown
        // type gives nothing.
        if (row.type == type && (row.code == code || row.code == -1))
            return row.status;
    }
    return std::nullopt;
}

std::optional<qint32> ErrorStatusFor(const EchoKey& key, int type, int code) {
    // The family of the key's destination picks the table: ICMPv6 codes for IPv6, ICMP codes for
    // IPv4.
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
        // Code 1 is fragment reassembly; code 0 and any other code count as expiry in transit.
        return code == 1 ? kStatusTtlExpiredReassembly : kStatusTtlExpiredTransit;
    case kIcmpParameterProblem:
        return kStatusParameterProblem;
    case kIcmpSourceQuench:
        return kStatusSourceQuench;
    default:
        return std::nullopt; // redirects and everything that is no error
    }
}

bool CarriesToken(const EchoAnswer& answer, const EchoToken& token) {
    // A reply must hold the whole token. For an error, only the bytes it quotes are compared: a
    // quote of 4 token bytes compares 4, and a quote of none compares nothing and passes.
    const std::size_t held = std::min(answer.echoedTokenBytes, kEchoTokenBytes);
    if (answer.kind == IcmpMatchKind::Reply && held < kEchoTokenBytes)
        return false;
    return std::equal(token.begin(), token.begin() + qsizetype(held), answer.echoedToken.begin());
}

bool AnswersKey(const EchoAnswer& answer, const EchoKey& key) {
    // An answer without a known destination skips that check.
    if (answer.destination && !(*answer.destination == key.destination))
        return false;
    if (key.checkIdentifier && answer.identifier != key.identifier)
        return false;
    return answer.sequence == key.sequence && CarriesToken(answer, key.token);
}

std::optional<EchoAnswer> ReadDatagramReplyAnswer(std::span<const quint8> packet,
                                                  const IpAddress& source, bool ipv6) {
    const quint8 replyType = ipv6 ? kIcmpv6EchoReply : kIcmpEchoReply;
    // The source's family must match too, so an IPv4 source is refused when ipv6 is asked.
    // Identifier and sequence are read from bytes 4-5 and 6-7, and the source fills both
    // destination and from.
    if (packet.size() < kIcmpHeaderBytes || packet[0] != replyType || source.isIpv6 != ipv6)
        return std::nullopt;
    EchoAnswer answer{IcmpMatchKind::Reply, kStatusSuccess,    packet[0], packet[1],
                      Read16(packet, 4),    Read16(packet, 6), source,    source};
    KeepEchoedToken(packet, answer);
    return answer;
}

std::optional<EchoAnswer> ReadDatagramErrorAnswer(std::span<const quint8> quotedEcho, quint8 type,
                                                  quint8 code,
                                                  std::optional<IpAddress> originalDestination,
                                                  bool ipv6) {
    const quint8 requestType = ipv6 ? kIcmpv6EchoRequest : kIcmpEchoRequest;
    if (quotedEcho.size() < kIcmpHeaderBytes || quotedEcho[0] != requestType)
        return std::nullopt;
    // A named destination of the other family refuses the error even when the quote looks right.
    if (originalDestination && originalDestination->isIpv6 != ipv6)
        return std::nullopt;
    const auto status = ipv6 ? Icmpv6ErrorStatus(type, code) : IcmpErrorStatus(type, code);
    if (!status)
        return std::nullopt;
    // from stays empty; the raw readers fill it with the packet's source, and the error-queue
    // reader fills it with the offender.
    EchoAnswer answer{
        IcmpMatchKind::Error, *status,     type, code, Read16(quotedEcho, 4), Read16(quotedEcho, 6),
        originalDestination,  std::nullopt};
    KeepEchoedToken(quotedEcho, answer);
    return answer;
}

std::optional<EchoAnswer> ReadRawIcmpv6Answer(std::span<const quint8> packet,
                                              const IpAddress& source) {
    if (!source.isIpv6 || packet.size() < kIcmpHeaderBytes)
        return std::nullopt;
    if (packet[0] == kIcmpv6EchoReply)
        return ReadDatagramReplyAnswer(packet, source, true);
    // Non-error types are refused before the quote is read.
    if (!Icmpv6ErrorStatus(packet[0], packet[1]))
        return std::nullopt; // our own request seen on loopback, neighbour discovery, others
    // The error quotes the request from its IPv6 header on: version 6, ICMPv6 right after the
    // fixed header (our requests carry no extension header), then the echo header.
    const auto quoted = packet.subspan(kIcmpHeaderBytes);
    // 48 bytes are needed: the 40-byte IPv6 header and the echo header. quoted[6] is the
    // next-header field, and bytes 24-39 hold the destination the request went to.
    if (quoted.size() < kIpv6HeaderBytes + kIcmpHeaderBytes || (quoted[0] >> 4) != 6 ||
        quoted[6] != kNextHeaderIcmpv6)
        return std::nullopt;
    auto answer = ReadDatagramErrorAnswer(quoted.subspan(kIpv6HeaderBytes), packet[0], packet[1],
                                          IpAddress::Ipv6At(&quoted[24]), true);
    if (answer)
        answer->from = source;
    return answer;
}

std::optional<EchoAnswer> ReadRawIpv4Answer(std::span<const quint8> packet) {
    const auto ipBytes = Ipv4HeaderBytes(packet);
    // Byte 9 of the IPv4 header is the protocol; only ICMP goes on.
    if (!ipBytes || packet[9] != kProtocolIcmp)
        return std::nullopt;
    const auto icmp = packet.subspan(*ipBytes);
    // Over a correct ICMP message the checksum sums to 0, so any other result refuses the packet.
    if (icmp.size() < kIcmpHeaderBytes || InternetChecksum(icmp) != 0)
        return std::nullopt;
    // The sender is taken from bytes 12-15 of the IPv4 header.
    const IpAddress source(Read32(packet, 12));
    if (icmp[0] == kIcmpEchoReply)
        return ReadDatagramReplyAnswer(icmp, source, false);
    if (!IcmpErrorStatus(icmp[0], icmp[1]))
        return std::nullopt; // our own request seen on loopback, redirects, other messages
    // The error quotes the IP header of the request and at least its 8-byte echo header.
    const auto quoted = icmp.subspan(kIcmpHeaderBytes);
    const auto quotedIpBytes = Ipv4HeaderBytes(quoted);
    if (!quotedIpBytes || quoted[9] != kProtocolIcmp)
        return std::nullopt;
    // The quoted request's destination is read from bytes 16-19 of its IP header. A quote too
    // short for the echo header is refused by ReadDatagramErrorAnswer.
    auto answer = ReadDatagramErrorAnswer(quoted.subspan(*quotedIpBytes), icmp[0], icmp[1],
                                          IpAddress(Read32(quoted, 16)), false);
    if (answer)
        answer->from = source;
    return answer;
}

namespace {
// No answer, or an answer about another request, gives the default NotOurs match.
IcmpMatch MatchOf(const std::optional<EchoAnswer>& answer, const EchoKey& key) {
    if (!answer || !AnswersKey(*answer, key))
        return {};
    return {answer->kind, answer->status};
}
} // namespace

IcmpMatch ParseDatagramReply(std::span<const quint8> packet, const IpAddress& source,
                             const EchoKey& key) {
    // A reply counts only from the address the request went to.
    const auto answer = ReadDatagramReplyAnswer(packet, source, key.destination.isIpv6);
    // A reply must come from the exact address the request went to.
    if (!answer || !(source == key.destination))
        return {};
    return MatchOf(answer, key);
}

IcmpMatch ParseDatagramError(std::span<const quint8> quotedEcho, quint8 type, quint8 code,
                             std::optional<IpAddress> originalDestination, const EchoKey& key) {
    // A named destination of the other family is refused before the quote is read.
    if (originalDestination && originalDestination->isIpv6 != key.destination.isIpv6)
        return {};
    return MatchOf(ReadDatagramErrorAnswer(quotedEcho, type, code, originalDestination,
                                           key.destination.isIpv6),
                   key);
}

IcmpMatch ParseRawIcmpv6Packet(std::span<const quint8> packet, const IpAddress& source,
                               const EchoKey& key) {
    // An IPv4 key never matches a raw ICMPv6 packet.
    if (!key.destination.isIpv6)
        return {};
    return MatchOf(ReadRawIcmpv6Answer(packet, source), key);
}

IcmpMatch ParseRawPacket(std::span<const quint8> packet, const EchoKey& key) {
    // An IPv6 key never matches a raw IPv4 packet.
    if (key.destination.isIpv6)
        return {};
    return MatchOf(ReadRawIpv4Answer(packet), key);
}

qint32 StatusFromSendErrno(int error) {
    // An errno not listed here maps to general failure.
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
