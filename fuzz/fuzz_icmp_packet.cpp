// Fuzzes the ICMP and ICMPv6 reply parsers on raw bytes: as a datagram socket's reply, as the
// quoted echo of a datagram socket's error, as a raw IPv4 socket's packet with IPv4 header and
// as a raw ICMPv6 socket's packet (replies and errors). The parsers never read outside the
// bytes (each is an exactly sized copy under AddressSanitizer), and a packet counts as ours
// only when the fields that make it ours are there, the reply's source included. Then our own
// request, built from the input, must be recognised in each of its answers.
//
// Input: a 15-byte head, then the packet bytes (a shorter input is padded with zeros):
//   0      flags: bit 0 the identifier is not checked; bit 1 the raw packet's ICMP checksum is
//          set right before parsing; bit 2 the datagram error names its original destination;
//          bits 3..5 four-byte option words in the IPv4 headers built for the round trip;
//          bit 6 IPv6 (the addresses are fd00::/96 plus the four bytes given); bit 7 the
//          packet comes from another address than our destination
//   1..4   our destination address, 5..6 identifier, 7..8 sequence (big-endian)
//   9, 10  type and code of a datagram error
//   11..14 the original destination a datagram error names
#include "FuzzInput.h"
#include "probe/IcmpPacket.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr size_t kHeadBytes = 15;
constexpr size_t kMaxPayloadBytes = 1024;
constexpr quint8 kProtocolIcmp = 1;

quint16 Be16(const quint8* at) {
    return quint16((at[0] << 8) | at[1]);
}

quint32 Be32(const quint8* at) {
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

void PutBe16(quint8* at, quint16 value) {
    at[0] = quint8(value >> 8);
    at[1] = quint8(value);
}

void PutBe32(quint8* at, quint32 value) {
    PutBe16(at, quint16(value >> 16));
    PutBe16(at + 2, quint16(value));
}

// An exactly sized heap copy, so that AddressSanitizer sees any read past its end.
struct ExactBytes {
    explicit ExactBytes(const std::vector<quint8>& bytes)
        : size(bytes.size()), data(new quint8[bytes.size()]) {
        std::copy(bytes.begin(), bytes.end(), data.get());
    }
    std::span<const quint8> View() const { return {data.get(), size}; }
    size_t size;
    std::unique_ptr<quint8[]> data;
};

bool IsStatusCode(qint32 status) {
    return status >= 11001 && status <= 11255;
}

// The data after the echo header starts with the key's token: a reply's whole token, an
// error's quote as far as it reaches.
bool DataCarriesToken(std::span<const quint8> icmp, bool wholeToken, const EchoKey& key) {
    const auto data = icmp.subspan(std::min(icmp.size(), kIcmpHeaderBytes));
    const size_t held = std::min(data.size(), kEchoTokenBytes);
    if (wholeToken && held < kEchoTokenBytes)
        return false;
    return std::equal(data.begin(), data.begin() + std::ptrdiff_t(held), key.token.begin());
}

bool EchoHeaderIsOurs(std::span<const quint8> icmp, quint8 type, const EchoKey& key) {
    return icmp.size() >= kIcmpHeaderBytes && icmp[0] == type &&
           (!key.checkIdentifier || Be16(&icmp[4]) == key.identifier) &&
           Be16(&icmp[6]) == key.sequence &&
           DataCarriesToken(icmp, type == kIcmpEchoReply || type == kIcmpv6EchoReply, key);
}

// The length of a well-formed IPv4 header carrying ICMP at the start of the bytes, or 0.
size_t IcmpOverIpv4HeaderBytes(std::span<const quint8> packet) {
    if (packet.size() < 20 || (packet[0] >> 4) != 4 || packet[9] != kProtocolIcmp)
        return 0;
    const size_t headerBytes = size_t(packet[0] & 0x0F) * 4;
    return headerBytes >= 20 && headerBytes <= packet.size() ? headerBytes : 0;
}

quint8 ReplyType(const EchoKey& key) {
    return key.destination.isIpv6 ? kIcmpv6EchoReply : kIcmpEchoReply;
}

quint8 RequestType(const EchoKey& key) {
    return key.destination.isIpv6 ? kIcmpv6EchoRequest : kIcmpEchoRequest;
}

// fd00::/96 with the four bytes at the end, or the IPv4 address itself.
IpAddress MakeAddress(bool ipv6, quint32 value) {
    if (!ipv6)
        return IpAddress(value);
    std::array<quint8, 16> bytes{0xfd};
    PutBe32(&bytes[12], value);
    return IpAddress::Ipv6(bytes);
}

void RequireDatagramReply(std::span<const quint8> packet, const IpAddress& source,
                          const EchoKey& key) {
    const IcmpMatch match = ParseDatagramReply(packet, source, key);
    REQUIRE(match.kind != IcmpMatchKind::Error);
    // The kernel has checked the checksum: a reply with our identifier and sequence from our
    // destination is ours.
    REQUIRE((match.kind == IcmpMatchKind::Reply) ==
            (EchoHeaderIsOurs(packet, ReplyType(key), key) && source == key.destination));
    REQUIRE(match.kind != IcmpMatchKind::Reply || match.status == 0);
}

void RequireDatagramError(std::span<const quint8> quoted, quint8 type, quint8 code,
                          std::optional<IpAddress> originalDestination, const EchoKey& key) {
    const IcmpMatch match = ParseDatagramError(quoted, type, code, originalDestination, key);
    REQUIRE(match.kind != IcmpMatchKind::Reply);
    if (match.kind == IcmpMatchKind::Error) {
        REQUIRE(EchoHeaderIsOurs(quoted, RequestType(key), key));
        REQUIRE(!originalDestination || *originalDestination == key.destination);
        REQUIRE(ErrorStatusFor(key, type, code) == match.status);
        REQUIRE(IsStatusCode(match.status));
    }
}

void RequireRawIcmpv6Packet(std::span<const quint8> packet, const IpAddress& source,
                            const EchoKey& key) {
    const IcmpMatch match = ParseRawIcmpv6Packet(packet, source, key);
    if (match.kind == IcmpMatchKind::NotOurs)
        return;
    REQUIRE(key.destination.isIpv6 && packet.size() >= kIcmpHeaderBytes);
    if (match.kind == IcmpMatchKind::Reply) {
        REQUIRE(match.status == 0 && source == key.destination);
        REQUIRE(EchoHeaderIsOurs(packet, kIcmpv6EchoReply, key));
        return;
    }
    // An error quotes the IPv6 header (ICMPv6 next, our destination) and our echo header.
    REQUIRE(Icmpv6ErrorStatus(packet[0], packet[1]) == match.status && IsStatusCode(match.status));
    const auto quoted = packet.subspan(kIcmpHeaderBytes);
    REQUIRE(quoted.size() >= kIpv6HeaderBytes + kIcmpHeaderBytes);
    REQUIRE((quoted[0] >> 4) == 6 && quoted[6] == 58);
    REQUIRE(IpAddress::Ipv6At(&quoted[24]) == key.destination);
    REQUIRE(EchoHeaderIsOurs(quoted.subspan(kIpv6HeaderBytes), kIcmpv6EchoRequest, key));
}

void RequireRawPacket(std::span<const quint8> packet, const EchoKey& key) {
    const IcmpMatch match = ParseRawPacket(packet, key);
    if (match.kind == IcmpMatchKind::NotOurs)
        return;
    const size_t ipBytes = IcmpOverIpv4HeaderBytes(packet);
    REQUIRE(ipBytes > 0);
    const auto icmp = packet.subspan(ipBytes);
    REQUIRE(icmp.size() >= kIcmpHeaderBytes && InternetChecksum(icmp) == 0);
    if (match.kind == IcmpMatchKind::Reply) {
        REQUIRE(match.status == 0);
        REQUIRE(IpAddress(Be32(&packet[12])) == key.destination); // from the host we asked
        REQUIRE(EchoHeaderIsOurs(icmp, kIcmpEchoReply, key));
        return;
    }
    // An error quotes the IP header and the echo header of our request.
    REQUIRE(IcmpErrorStatus(icmp[0], icmp[1]) == match.status && IsStatusCode(match.status));
    const auto quoted = icmp.subspan(kIcmpHeaderBytes);
    const size_t quotedIpBytes = IcmpOverIpv4HeaderBytes(quoted);
    REQUIRE(quotedIpBytes > 0 && IpAddress(Be32(&quoted[16])) == key.destination);
    REQUIRE(EchoHeaderIsOurs(quoted.subspan(quotedIpBytes), kIcmpEchoRequest, key));
}

void SetChecksum(std::span<quint8> icmp) {
    icmp[2] = icmp[3] = 0;
    PutBe16(&icmp[2], InternetChecksum(icmp));
}

// An IPv4 header with optionWords option words carrying ICMP from source to destination.
std::vector<quint8> Ipv4Header(quint32 source, quint32 destination, int optionWords) {
    std::vector<quint8> header(20 + 4 * size_t(optionWords), 0x01); // option 1: no operation
    header[0] = quint8(0x40 | (5 + optionWords));
    header[1] = 0;
    PutBe16(&header[2], 0);
    PutBe32(&header[4], 0);
    header[8] = 64;
    header[9] = kProtocolIcmp;
    PutBe16(&header[10], 0);
    PutBe32(&header[12], source);
    PutBe32(&header[16], destination);
    return header;
}

std::vector<quint8> Joined(std::vector<quint8> first, const std::vector<quint8>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Our request's data: the key's token, then the input's payload.
std::vector<quint8> TokenThen(std::span<const quint8> payload, const EchoKey& key) {
    std::vector<quint8> data(key.token.begin(), key.token.end());
    data.insert(data.end(), payload.begin(), payload.end());
    return data;
}

// Our request built from the input, and each answer to it: the reply on both sockets, and
// the error the input's type and code make, quoted as a router would.
void RequireOwnAnswersRecognised(std::span<const quint8> payload, quint8 errorType,
                                 quint8 errorCode, int optionWords, const EchoKey& key) {
    const std::vector<quint8> data = TokenThen(payload, key);
    const std::vector<quint8> request = BuildEchoRequest(key.identifier, key.sequence, data);
    REQUIRE(request.size() == kIcmpHeaderBytes + data.size());
    REQUIRE(InternetChecksum(request) == 0);
    REQUIRE(EchoHeaderIsOurs(request, kIcmpEchoRequest, key) && request[1] == 0);

    std::vector<quint8> reply = request;
    reply[0] = kIcmpEchoReply;
    SetChecksum(reply);
    REQUIRE(ParseDatagramReply(ExactBytes(reply).View(), key.destination, key).kind ==
            IcmpMatchKind::Reply);
    const quint32 self = key.destination.ipv4 ^ 0x00000001; // any other address
    // The same reply from another address is forged.
    REQUIRE(ParseDatagramReply(ExactBytes(reply).View(), IpAddress(self), key).kind ==
            IcmpMatchKind::NotOurs);
    const auto rawReply = Joined(Ipv4Header(key.destination.ipv4, self, optionWords), reply);
    REQUIRE(ParseRawPacket(ExactBytes(rawReply).View(), key).kind == IcmpMatchKind::Reply);

    // A reply to another sequence is not ours.
    EchoKey other = key;
    ++other.sequence;
    REQUIRE(ParseRawPacket(ExactBytes(rawReply).View(), other).kind == IcmpMatchKind::NotOurs);

    const std::optional<qint32> status = IcmpErrorStatus(errorType, errorCode);
    if (!status)
        return;
    const IcmpMatch datagramError =
        ParseDatagramError(ExactBytes(request).View(), errorType, errorCode, key.destination, key);
    REQUIRE(datagramError.kind == IcmpMatchKind::Error && datagramError.status == *status);
    const std::vector<quint8> quotedRequest(request.begin(),
                                            request.begin() + qsizetype(kIcmpHeaderBytes));
    std::vector<quint8> error = {errorType, errorCode, 0, 0, 0, 0, 0, 0};
    error =
        Joined(Joined(error, Ipv4Header(self, key.destination.ipv4, optionWords)), quotedRequest);
    SetChecksum(error);
    const auto rawError = Joined(Ipv4Header(0x0A000001, self, optionWords), error);
    const IcmpMatch rawMatch = ParseRawPacket(ExactBytes(rawError).View(), key);
    REQUIRE(rawMatch.kind == IcmpMatchKind::Error && rawMatch.status == *status);
    REQUIRE(ParseRawPacket(ExactBytes(rawError).View(), other).kind == IcmpMatchKind::NotOurs);
}

// The ICMPv6 round trip: our request, its reply from the destination (and the same reply
// from another address), and the error the input's type and code make, quoting the request.
void RequireOwnIcmpv6AnswersRecognised(std::span<const quint8> payload, quint8 errorType,
                                       quint8 errorCode, const IpAddress& other,
                                       const EchoKey& key) {
    const std::vector<quint8> data = TokenThen(payload, key);
    const std::vector<quint8> request = BuildIcmpv6EchoRequest(key.identifier, key.sequence, data);
    REQUIRE(request.size() == kIcmpHeaderBytes + data.size());
    REQUIRE(EchoHeaderIsOurs(request, kIcmpv6EchoRequest, key) && request[1] == 0);
    std::vector<quint8> reply = request;
    reply[0] = kIcmpv6EchoReply;
    for (const bool raw : {false, true}) {
        const auto parse = [&](const std::vector<quint8>& bytes, const IpAddress& from,
                               const EchoKey& k) {
            return raw ? ParseRawIcmpv6Packet(ExactBytes(bytes).View(), from, k)
                       : ParseDatagramReply(ExactBytes(bytes).View(), from, k);
        };
        REQUIRE(parse(reply, key.destination, key).kind == IcmpMatchKind::Reply);
        REQUIRE(parse(reply, other, key).kind == IcmpMatchKind::NotOurs);
        EchoKey nextSequence = key;
        ++nextSequence.sequence;
        REQUIRE(parse(reply, key.destination, nextSequence).kind == IcmpMatchKind::NotOurs);
    }
    const std::optional<qint32> status = Icmpv6ErrorStatus(errorType, errorCode);
    if (!status)
        return;
    const IcmpMatch datagramError =
        ParseDatagramError(ExactBytes(request).View(), errorType, errorCode, key.destination, key);
    REQUIRE(datagramError.kind == IcmpMatchKind::Error && datagramError.status == *status);
    std::vector<quint8> error = {errorType, errorCode, 0, 0, 0, 0, 0, 0};
    std::vector<quint8> header(kIpv6HeaderBytes, 0);
    header[0] = 0x60;
    PutBe16(&header[4], quint16(request.size()));
    header[6] = 58;
    header[7] = 64;
    std::copy(other.ipv6.begin(), other.ipv6.end(), header.begin() + 8);
    std::copy(key.destination.ipv6.begin(), key.destination.ipv6.end(), header.begin() + 24);
    error = Joined(Joined(error, header), request);
    const IcmpMatch rawMatch = ParseRawIcmpv6Packet(ExactBytes(error).View(), other, key);
    REQUIRE(rawMatch.kind == IcmpMatchKind::Error && rawMatch.status == *status);
    EchoKey otherDestination = key;
    otherDestination.destination = other;
    REQUIRE(ParseRawIcmpv6Packet(ExactBytes(error).View(), other, otherDestination).kind ==
            IcmpMatchKind::NotOurs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<quint8, kHeadBytes> head{};
    std::copy(data, data + std::min(size, kHeadBytes), head.begin());
    const quint8 flags = head[0];
    const bool ipv6 = flags & 0x40;
    EchoKey key;
    key.destination = MakeAddress(ipv6, Be32(&head[1]));
    key.identifier = Be16(&head[5]);
    key.sequence = Be16(&head[7]);
    key.checkIdentifier = !(flags & 0x01);
    const quint8 errorType = head[9];
    const quint8 errorCode = head[10];
    const std::optional<IpAddress> originalDestination =
        flags & 0x04 ? std::optional<IpAddress>(MakeAddress(ipv6, Be32(&head[11]))) : std::nullopt;
    const IpAddress other = MakeAddress(ipv6, Be32(&head[1]) ^ 0x00000001);
    const IpAddress source = flags & 0x80 ? other : key.destination;

    std::vector<quint8> packet(data + std::min(size, kHeadBytes), data + size);
    RequireDatagramReply(ExactBytes(packet).View(), source, key);
    RequireDatagramError(ExactBytes(packet).View(), errorType, errorCode, originalDestination, key);
    if (ipv6) {
        RequireRawIcmpv6Packet(ExactBytes(packet).View(), source, key);
        REQUIRE(ParseRawPacket(ExactBytes(packet).View(), key).kind == IcmpMatchKind::NotOurs);
        const auto payload =
            std::span<const quint8>(packet).first(std::min(packet.size(), kMaxPayloadBytes));
        RequireOwnIcmpv6AnswersRecognised(payload, errorType, errorCode, other, key);
        return 0;
    }
    if ((flags & 0x02) && IcmpOverIpv4HeaderBytes(packet) > 0) {
        const auto icmp = std::span(packet).subspan(IcmpOverIpv4HeaderBytes(packet));
        if (icmp.size() >= kIcmpHeaderBytes)
            SetChecksum(icmp);
    }
    RequireRawPacket(ExactBytes(packet).View(), key);

    const auto payload =
        std::span<const quint8>(packet).first(std::min(packet.size(), kMaxPayloadBytes));
    RequireOwnAnswersRecognised(payload, errorType, errorCode, (flags >> 3) & 0x07, key);
    return 0;
}
