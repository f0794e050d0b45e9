// ICMP and ICMPv6 packets from crafted bytes: our request's layout and checksum, which
// replies and errors count as ours (one rule for every socket kind: identifier, sequence and
// the reply's source), every ICMP error's status, truncated and malformed packets, and the
// error queue's kernel-shaped messages.
#include "probe/ErrorQueueMessage.h"
#include "probe/IcmpPacket.h"
#include "probe/IdentifierOwners.h"
#include "probe/IpStatus.h"

#include <QtTest>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>

#include <linux/errqueue.h>

using Bytes = std::vector<quint8>;
// Q_DECLARE_METATYPE lets these types be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(IcmpMatchKind)
Q_DECLARE_METATYPE(IpAddress)
Q_DECLARE_METATYPE(std::optional<IpAddress>)

namespace {
// Addresses are kept in host order; Put32 writes them most significant byte first when it builds
// headers.
constexpr quint32 kLoopback = 0x7F000001;
constexpr quint32 kOther = 0x7F000002;
// Tests use kId + 1 and kSeq ± 1 as the nearest foreign values, so a match must compare the whole
// field.
constexpr quint16 kId = 0x1234;
constexpr quint16 kSeq = 0x0102;
// Our request's token; the payloads below start with it unless a case says otherwise.
const EchoToken kToken{0x9c, 0x21, 0x07, 0xe4, 0x5a, 0x33, 0xd0, 0x18,
                       0x6f, 0xb2, 0x41, 0x8e, 0x02, 0xc7, 0x75, 0x1d};
// Differs from kToken only in the lowest bit of its first byte. Rejecting it shows the token's
// bytes are compared, not just its presence or length.
EchoToken OtherToken() {
    EchoToken other = kToken;
    other[0] ^= 0x01;
    return other;
}
// The fourth field starts true here. DatagramReply and Icmpv6Packet clear key.checkIdentifier per
// row to show the sequence deciding alone.
const EchoKey kKey{kLoopback, kId, kSeq, true, kToken};
// The literals are fixed, so the parsed optional is taken as present without a check.
const IpAddress kLoopback6 = *ParseIpv6Text(u"::1");
const IpAddress kOther6 = *ParseIpv6Text(u"2001:db8::7");
// kKey6 is kKey aimed at the IPv6 loopback. ErrorStatusFor picks its type/code table from the
// key's family.
const EchoKey kKey6{kLoopback6, kId, kSeq, true, kToken};

// Network byte order: the high byte goes first, at bytes[at].
void Put16(Bytes& bytes, std::size_t at, quint16 value) {
    bytes[at] = quint8(value >> 8);
    bytes[at + 1] = quint8(value);
}

// Two big-endian halves, so a 32-bit value lands most significant byte first, as in an IP header.
void Put32(Bytes& bytes, std::size_t at, quint32 value) {
    Put16(bytes, at, quint16(value >> 16));
    Put16(bytes, at + 2, quint16(value));
}

// The checksum field is zeroed first because InternetChecksum sums the whole message, field
// included. Storing the result there makes the finished message sum to zero, which
// EchoRequestLayout checks.
void FixChecksum(Bytes& icmp) {
    Put16(icmp, 2, 0);
    Put16(icmp, 2, InternetChecksum(icmp));
}

// ICMP echo header (type 0 or 8) with a payload of the token (as far as it reaches), then
// letters, and a correct checksum.
Bytes Echo(quint8 type, quint16 id, quint16 seq, std::size_t payloadBytes = 24,
           const EchoToken& token = kToken) {
    // Filling with 'A' leaves letters after the token. With payloadBytes below the token's size
    // only a prefix is copied: 4 copies the token's first four bytes, and 0 copies none.
    // Partial-token quotes are built this way.
    Bytes icmp(8 + payloadBytes, 'A');
    std::copy_n(token.begin(), std::min(payloadBytes, token.size()), icmp.begin() + 8);
    // Type 8 is an echo request and 0 a reply in IPv4. The ICMPv6 rows pass 128 and 129 through
    // this same helper.
    icmp[0] = type;
    icmp[1] = 0;
    Put16(icmp, 4, id);
    Put16(icmp, 6, seq);
    FixChecksum(icmp);
    return icmp;
}

// IPv4 header (optionally with 4 bytes of options) in front of an ICMP message.
Bytes Ip(quint32 source, quint32 destination, const Bytes& icmp, bool withOptions = false) {
    // Byte 0 holds version 4 in its high nibble and the header length in 32-bit words in its low
    // one. So 20 bytes give 0x45 and 24 give 0x46, the four extra option bytes staying zero.
    const std::size_t headerBytes = withOptions ? 24 : 20;
    Bytes packet(headerBytes, 0);
    packet[0] = quint8(0x40 | (headerBytes / 4));
    // The total length covers header plus ICMP. Nothing here sets flags, identification or
    // fragment fields; they stay zero.
    Put16(packet, 2, quint16(headerBytes + icmp.size()));
    packet[8] = 64; // time to live
    packet[9] = 1;  // ICMP
    Put32(packet, 12, source);
    Put32(packet, 16, destination);
    // Computed while bytes 10-11 are still zero and before the ICMP part is appended, so this
    // checksum covers only the IP header, as IPv4 requires.
    Put16(packet, 10, InternetChecksum(packet));
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

// An ICMP error quoting the IP header and first 8 bytes of our request.
Bytes IcmpError(quint8 type, quint8 code, const Bytes& quotedPacket) {
    // Type, code, a zeroed checksum and four unused bytes, then the quoted packet. FixChecksum
    // then covers the quote as well.
    Bytes icmp(8, 0);
    icmp[0] = type;
    icmp[1] = code;
    icmp.insert(icmp.end(), quotedPacket.begin(), quotedPacket.end());
    FixChecksum(icmp);
    return icmp;
}

// Takes the bytes by value and shortens the copy. Every caller passes a length no greater than the
// size, so it only truncates.
Bytes Prefix(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

// Our request as it left: an IPv4 header from loopback to loopback, then the first quotedIcmpBytes
// of the echo. The default 8 is just the echo header; 4 stops before identifier and sequence; 24
// reaches into the token.
Bytes OurRequestOnWire(std::size_t quotedIcmpBytes = 8) {
    Bytes request = Echo(8, kId, kSeq);
    request.resize(quotedIcmpBytes);
    return Ip(kLoopback, kLoopback, request);
}

// One ICMPv4 type/code and the status it must become. kErrors is shared by ErrorStatus,
// DatagramError and RawErrorForEveryType, so the lookup, the datagram path and the raw path are
// held to one mapping.
struct ErrorCase {
    const char* name;
    quint8 type;
    quint8 code;
    qint32 status;
};

// Every ICMP error the echo reports, with the status it becomes.
const ErrorCase kErrors[] = {
    {"net unreachable", 3, 0, kStatusDestNetUnreachable},
    {"host unreachable", 3, 1, kStatusDestHostUnreachable},
    {"protocol unreachable", 3, 2, kStatusDestProtUnreachable},
    {"port unreachable", 3, 3, kStatusDestPortUnreachable},
    {"fragmentation needed", 3, 4, kStatusPacketTooBig},
    {"source route failed", 3, 5, kStatusDestHostUnreachable},
    {"net unknown", 3, 6, kStatusDestNetUnreachable},
    {"host unknown", 3, 7, kStatusDestHostUnreachable},
    {"source host isolated", 3, 8, kStatusDestHostUnreachable},
    {"net prohibited", 3, 9, kStatusDestNetUnreachable},
    {"host prohibited", 3, 10, kStatusDestHostUnreachable},
    {"net unreachable for TOS", 3, 11, kStatusDestNetUnreachable},
    {"host unreachable for TOS", 3, 12, kStatusDestHostUnreachable},
    {"communication prohibited", 3, 13, kStatusDestHostUnreachable},
    {"host precedence violation", 3, 14, kStatusDestHostUnreachable},
    {"precedence cutoff", 3, 15, kStatusDestHostUnreachable},
    {"ttl exceeded in transit", 11, 0, kStatusTtlExpiredTransit},
    {"reassembly time exceeded", 11, 1, kStatusTtlExpiredReassembly},
    {"parameter problem", 12, 0, kStatusParameterProblem},
    {"parameter problem, option missing", 12, 1, kStatusParameterProblem},
    {"source quench", 4, 0, kStatusSourceQuench},
};
} // namespace

// Each slot pair is a QTest data function and its test. The *_data functions build named rows; the
// matching slot runs once per row with QFETCH.
class TestIcmpPacket : public QObject {
    Q_OBJECT
private slots:
    void Checksum_data();
    void Checksum();
    void EchoRequestLayout();
    void ErrorStatus_data();
    void ErrorStatus();
    void DatagramReply_data();
    void DatagramReply();
    void DatagramError_data();
    void DatagramError();
    void RawPacket_data();
    void RawPacket();
    void RawErrorForEveryType_data();
    void RawErrorForEveryType();
    void TruncatedRawPacketsAreNeverOurs_data();
    void TruncatedRawPacketsAreNeverOurs();
    void SendErrno_data();
    void SendErrno();
    void Icmpv6ErrorStatus_data();
    void Icmpv6ErrorStatus();
    void Icmpv6EchoRequestLayout();
    void Icmpv6Packet_data();
    void Icmpv6Packet();
    void ErrorQueueMessage_data();
    void ErrorQueueMessage();
    void ErrorQueueAnswer_data();
    void ErrorQueueAnswer();
    void RawAnswer_data();
    void RawAnswer();
    void OtherOwnersOfTheIdentifier_data();
    void OtherOwnersOfTheIdentifier();
};

// Rows are raw byte sequences with the checksum expected over them; none of them contains a
// checksum field of its own.
void TestIcmpPacket::Checksum_data() {
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<quint16>("checksum");
    // The worked example of RFC 1071: the sum is ddf2, the checksum its complement.
    QTest::newRow("RFC 1071 example")
        << Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7} << quint16(0x220d);
    // Worked: the lone byte is padded to the 16-bit word 0x0100, whose one's complement is 0xfeff.
    QTest::newRow("odd length pads a zero byte") << Bytes{0x01} << quint16(0xfeff);
    // An empty input sums to 0, so the checksum is 0xffff.
    QTest::newRow("empty") << Bytes{} << quint16(0xffff);
    // 0xffff + 0x0001 = 0x10000; folding the carry back gives 0x0001, and its complement is
    // 0xfffe.
    QTest::newRow("carry folded back") << Bytes{0xff, 0xff, 0x00, 0x01} << quint16(0xfffe);
    // Worked: 0x0800 + 0x0000 + 0x1234 + 0x0001 = 0x1a35, and its complement is 0xe5ca. That is
    // the value EchoRequestLayout expects in bytes 2-3 of the bare request.
    QTest::newRow("echo header 1234/0001")
        << Bytes{8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01} << quint16(0xe5ca);
}

void TestIcmpPacket::Checksum() {
    QFETCH(Bytes, bytes);
    QFETCH(quint16, checksum);
    QCOMPARE(InternetChecksum(bytes), checksum);
}

void TestIcmpPacket::EchoRequestLayout() {
    const Bytes payload{'H', 'E', 'L', 'L', 'O'};
    const Bytes request = BuildEchoRequest(0xBEEF, 0x0203, payload);
    // Bytes 2-3 are copied from the result because they depend on the payload. The next check
    // proves them right: the whole request must sum to zero.
    QCOMPARE(request, (Bytes{8, 0, request[2], request[3], 0xBE, 0xEF, 0x02, 0x03, 'H', 'E', 'L',
                             'L', 'O'}));
    QCOMPARE(InternetChecksum(request), quint16(0));
    // With no payload the request is the bare 8-byte header, its checksum matching the last
    // Checksum row.
    QCOMPARE(BuildEchoRequest(0x1234, 0x0001, {}), (Bytes{8, 0, 0xe5, 0xca, 0x12, 0x34, 0, 1}));
}

void TestIcmpPacket::ErrorStatus_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    // value_or(0) in the test turns an empty optional into this 0.
    QTest::addColumn<qint32>("status"); // 0: not reported
    for (const ErrorCase& e : kErrors)
        QTest::newRow(e.name) << int(e.type) << int(e.code) << e.status;
    // An unreachable code outside the listed 0-15 still maps to host unreachable rather than being
    // dropped.
    QTest::newRow("unknown unreachable code") << 3 << 200 << kStatusDestHostUnreachable;
    // Redirects, echo messages, timestamps and unknown types yield no status; only error types are
    // reported.
    QTest::newRow("redirect") << 5 << 1 << 0;
    QTest::newRow("echo reply") << 0 << 0 << 0;
    QTest::newRow("echo request") << 8 << 0 << 0;
    QTest::newRow("timestamp") << 13 << 0 << 0;
    QTest::newRow("unknown type") << 255 << 0 << 0;
}

void TestIcmpPacket::ErrorStatus() {
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(qint32, status);
    // Compares the optional's value or 0, so "no status" and a status of 0 are indistinguishable
    // here.
    QCOMPARE(IcmpErrorStatus(type, code).value_or(0), status);
}

// A datagram ICMP socket hands over the ICMP message without its IP header, so the source address
// is a separate argument. Each row changes one thing from our reply.
void TestIcmpPacket::DatagramReply_data() {
    QTest::addColumn<Bytes>("packet");
    QTest::addColumn<quint32>("source");
    // When false, the identifier is not compared: a wrong identifier then matches, but a wrong
    // sequence, a foreign source or a missing token is still refused.
    QTest::addColumn<bool>("checkIdentifier");
    QTest::addColumn<bool>("ours");
    QTest::newRow("our reply") << Echo(0, kId, kSeq) << kLoopback << true << true;
    // A reply echoes all our data: the token must be there whole.
    QTest::newRow("reply without data") << Echo(0, kId, kSeq, 0) << kLoopback << true << false;
    QTest::newRow("reply with the token cut short")
        << Echo(0, kId, kSeq, kEchoTokenBytes - 1) << kLoopback << true << false;
    QTest::newRow("reply with just the token")
        << Echo(0, kId, kSeq, kEchoTokenBytes) << kLoopback << true << true;
    QTest::newRow("forged: right fields and source, another token")
        << Echo(0, kId, kSeq, 24, OtherToken()) << kLoopback << true << false;
    QTest::newRow("forged: right fields, another source")
        << Echo(0, kId, kSeq) << kOther << true << false;
    // A foreign source is refused even with the identifier check off, so the source test does not
    // depend on it.
    QTest::newRow("forged, identifier unknown") << Echo(0, kId, kSeq) << kOther << false << false;
    QTest::newRow("wrong identifier") << Echo(0, kId + 1, kSeq) << kLoopback << true << false;
    QTest::newRow("identifier unknown: sequence decides")
        << Echo(0, kId + 1, kSeq) << kLoopback << false << true;
    QTest::newRow("wrong sequence") << Echo(0, kId, kSeq + 1) << kLoopback << false << false;
    // A request carrying our fields is not a reply; only type 0 counts on this path.
    QTest::newRow("an echo request") << Echo(8, kId, kSeq) << kLoopback << true << false;
    // An error message is never a reply here, even one quoting our request.
    QTest::newRow("an error") << IcmpError(3, 1, OurRequestOnWire()) << kLoopback << true << false;
    // Seven bytes end one byte short of the echo header, before the sequence is complete.
    QTest::newRow("7 bytes") << Prefix(Echo(0, kId, kSeq), 7) << kLoopback << true << false;
    QTest::newRow("empty") << Bytes{} << kLoopback << true << false;
}

void TestIcmpPacket::DatagramReply() {
    QFETCH(Bytes, packet);
    QFETCH(quint32, source);
    QFETCH(bool, checkIdentifier);
    QFETCH(bool, ours);
    EchoKey key = kKey;
    key.checkIdentifier = checkIdentifier;
    // IpAddress is built from the host-order quint32 column.
    const IcmpMatch match = ParseDatagramReply(packet, IpAddress(source), key);
    QCOMPARE(match.kind, ours ? IcmpMatchKind::Reply : IcmpMatchKind::NotOurs);
    // A reply match carries status 0; a refusal does too.
    QCOMPARE(match.status, 0);
}

// The inputs are what the error queue hands over: the quoted request, the ICMP type and code, and
// the destination named with the message, rather than a whole packet.
void TestIcmpPacket::DatagramError_data() {
    QTest::addColumn<Bytes>("quoted");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    // An empty optional stands for a message that names no destination; such a message is accepted
    // on the quote alone.
    QTest::addColumn<std::optional<quint32>>("destination");
    QTest::addColumn<qint32>("status"); // 0: not ours
    for (const ErrorCase& e : kErrors) {
        QTest::addRow("%s", e.name) << Echo(8, kId, kSeq) << int(e.type) << int(e.code)
                                    << std::optional<quint32>(kLoopback) << e.status;
    }
    // Without a named destination, matching falls back to identifier, sequence and whatever token
    // bytes are quoted.
    QTest::newRow("no destination named")
        << Echo(8, kId, kSeq) << 3 << 1 << std::optional<quint32>() << kStatusDestHostUnreachable;
    // A router that quotes only the echo header (RFC 792) cannot show the token: identifier
    // and sequence decide. Where the quote holds the token, or part of it, it must be ours.
    QTest::newRow("only the 8-byte header quoted")
        << Echo(8, kId, kSeq, 0) << 11 << 0 << std::optional<quint32>(kLoopback)
        << kStatusTtlExpiredTransit;
    // Four payload bytes hold a token prefix equal to kToken's first four, so the quote matches.
    // The same four bytes of OtherToken differ in byte 0 and are refused.
    QTest::newRow("quote holds part of the token")
        << Echo(8, kId, kSeq, 4) << 11 << 0 << std::optional<quint32>(kLoopback)
        << kStatusTtlExpiredTransit;
    QTest::newRow("forged: quote holds another token")
        << Echo(8, kId, kSeq, 24, OtherToken()) << 11 << 0 << std::optional<quint32>(kLoopback)
        << 0;
    QTest::newRow("forged: quote holds part of another token")
        << Echo(8, kId, kSeq, 4, OtherToken()) << 11 << 0 << std::optional<quint32>(kLoopback) << 0;
    // A named destination other than the key's target rules the message out even though the quote
    // matches.
    QTest::newRow("other destination")
        << Echo(8, kId, kSeq) << 3 << 1 << std::optional<quint32>(kOther) << 0;
    QTest::newRow("wrong identifier")
        << Echo(8, kId + 1, kSeq) << 3 << 1 << std::optional<quint32>(kLoopback) << 0;
    QTest::newRow("wrong sequence")
        << Echo(8, kId, kSeq - 1) << 3 << 1 << std::optional<quint32>(kLoopback) << 0;
    // The quote holds an echo reply (type 0) rather than our request.
    QTest::newRow("quotes no echo request")
        << Echo(0, kId, kSeq) << 3 << 1 << std::optional<quint32>(kLoopback) << 0;
    // Redirect type 5 is not an error the echo reports, even about our request.
    QTest::newRow("redirect is ignored")
        << Echo(8, kId, kSeq) << 5 << 0 << std::optional<quint32>(kLoopback) << 0;
    // Seven bytes: the sequence's second byte is missing.
    QTest::newRow("quote cut short")
        << Bytes{8, 0, 0, 0, 0x12, 0x34, 0x01} << 3 << 1 << std::optional<quint32>(kLoopback) << 0;
    // Without a quote there is nothing to match.
    QTest::newRow("nothing quoted") << Bytes{} << 3 << 1 << std::optional<quint32>(kLoopback) << 0;
}

void TestIcmpPacket::DatagramError() {
    QFETCH(Bytes, quoted);
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(std::optional<quint32>, destination);
    QFETCH(qint32, status);
    // Converts the column into the optional IpAddress the parser takes.
    const std::optional<IpAddress> named =
        destination ? std::optional<IpAddress>(*destination) : std::nullopt;
    const IcmpMatch match = ParseDatagramError(quoted, quint8(type), quint8(code), named, kKey);
    // A status of 0 in the row stands for NotOurs; any other value expects an Error carrying it.
    QCOMPARE(match.kind, status ? IcmpMatchKind::Error : IcmpMatchKind::NotOurs);
    QCOMPARE(match.status, status);
}

// A raw IPv4 ICMP socket delivers the IP header too. The parser must find the ICMP part from the
// header-length field, check the protocol and checksum, and then match replies and errors against
// the key.
void TestIcmpPacket::RawPacket_data() {
    QTest::addColumn<Bytes>("packet");
    QTest::addColumn<IcmpMatchKind>("kind");
    QTest::addColumn<qint32>("status");
    const Bytes reply = Ip(kLoopback, kLoopback, Echo(0, kId, kSeq));
    QTest::newRow("our reply") << reply << IcmpMatchKind::Reply << 0;
    // With options the ICMP part starts at offset 24, so the header length must be read from byte
    // 0 rather than assumed to be 20.
    QTest::newRow("our reply, IP options")
        << Ip(kLoopback, kLoopback, Echo(0, kId, kSeq), true) << IcmpMatchKind::Reply << 0;
    // A raw socket on loopback also sees our own outgoing request; type 8 must never count as the
    // reply.
    QTest::newRow("our own request on loopback")
        << Ip(kLoopback, kLoopback, Echo(8, kId, kSeq)) << IcmpMatchKind::NotOurs << 0;
    QTest::newRow("reply from another host")
        << Ip(kOther, kLoopback, Echo(0, kId, kSeq)) << IcmpMatchKind::NotOurs << 0;
    QTest::newRow("another process's reply")
        << Ip(kLoopback, kLoopback, Echo(0, kId + 1, kSeq)) << IcmpMatchKind::NotOurs << 0;
    QTest::newRow("an earlier echo's reply")
        << Ip(kLoopback, kLoopback, Echo(0, kId, kSeq - 1)) << IcmpMatchKind::NotOurs << 0;
    // Flipping the last payload byte's low bit breaks only the ICMP checksum; the IP header stays
    // valid.
    Bytes badChecksum = reply;
    badChecksum.back() ^= 0x01;
    QTest::newRow("bad checksum") << badChecksum << IcmpMatchKind::NotOurs << 0;
    Bytes ipv6 = reply;
    // 0x65 puts version 6 in the high nibble while keeping the 20-byte length.
    ipv6[0] = 0x65;
    QTest::newRow("not IPv4") << ipv6 << IcmpMatchKind::NotOurs << 0;
    Bytes udp = reply;
    // The protocol field becomes 17, so the payload no longer counts as ICMP.
    udp[9] = 17;
    QTest::newRow("not ICMP") << udp << IcmpMatchKind::NotOurs << 0;
    Bytes shortHeader = reply;
    // A length of 4 words is 16 bytes, below the 20-byte minimum of an IPv4 header.
    shortHeader[0] = 0x44;
    QTest::newRow("header length below 20") << shortHeader << IcmpMatchKind::NotOurs << 0;
    Bytes longHeader = reply;
    // The reply is 52 bytes; cutting it to 44 leaves less than the 60 the header claims.
    longHeader[0] = 0x4F; // 60 bytes claimed, 44 present
    longHeader.resize(44);
    QTest::newRow("header longer than the packet") << longHeader << IcmpMatchKind::NotOurs << 0;

    // Outer source kOther: an error may come from any router, and only the quoted header and echo
    // header decide whether it is ours.
    const Bytes error = Ip(kOther, kLoopback, IcmpError(3, 1, OurRequestOnWire()));
    QTest::newRow("error about our request")
        << error << IcmpMatchKind::Error << kStatusDestHostUnreachable;
    // A quote running 24 bytes into the request, past the echo header, is still accepted.
    QTest::newRow("error quoting more of the request")
        << Ip(kOther, kLoopback, IcmpError(11, 0, OurRequestOnWire(24))) << IcmpMatchKind::Error
        << kStatusTtlExpiredTransit;
    // The quoted request carries IP options, so the quoted header's own length field must be used
    // to reach the echo header.
    Bytes quotedWithOptions = Echo(8, kId, kSeq);
    quotedWithOptions.resize(8);
    QTest::newRow("error quoting IP options")
        << Ip(kOther, kLoopback,
              IcmpError(12, 0, Ip(kLoopback, kLoopback, quotedWithOptions, true)))
        << IcmpMatchKind::Error << kStatusParameterProblem;
    Bytes badErrorChecksum = error;
    // Byte 21 is the error's code, so 1 becomes 0. The stored checksum no longer fits, and the
    // packet must be refused rather than read as net unreachable.
    badErrorChecksum[21] ^= 0x01;
    QTest::newRow("error with bad checksum") << badErrorChecksum << IcmpMatchKind::NotOurs << 0;
    Bytes otherTarget = Echo(8, kId, kSeq);
    otherTarget.resize(8);
    QTest::newRow("error about a request to elsewhere")
        << Ip(kOther, kLoopback, IcmpError(3, 1, Ip(kLoopback, kOther, otherTarget)))
        << IcmpMatchKind::NotOurs << 0;
    Bytes otherId = Echo(8, kId + 1, kSeq);
    otherId.resize(8);
    // Only the quoted identifier differs from ours.
    QTest::newRow("error about another process's request")
        << Ip(kOther, kLoopback, IcmpError(3, 1, Ip(kLoopback, kLoopback, otherId)))
        << IcmpMatchKind::NotOurs << 0;
    Bytes quotedUdp = OurRequestOnWire();
    // The quoted header's protocol is set to 17, so the quote is not an ICMP request.
    quotedUdp[9] = 17;
    QTest::newRow("error about a UDP packet")
        << Ip(kOther, kLoopback, IcmpError(3, 3, quotedUdp)) << IcmpMatchKind::NotOurs << 0;
    // Four quoted ICMP bytes stop before the identifier and sequence, so the request cannot be
    // recognised.
    QTest::newRow("error quoting only the IP header")
        << Ip(kOther, kLoopback, IcmpError(3, 1, OurRequestOnWire(4))) << IcmpMatchKind::NotOurs
        << 0;
    // A redirect quoting our exact request is still not an error for the echo.
    QTest::newRow("redirect about our request")
        << Ip(kOther, kLoopback, IcmpError(5, 1, OurRequestOnWire())) << IcmpMatchKind::NotOurs
        << 0;
    QTest::newRow("empty") << Bytes{} << IcmpMatchKind::NotOurs << 0;
}

void TestIcmpPacket::RawPacket() {
    QFETCH(Bytes, packet);
    QFETCH(IcmpMatchKind, kind);
    QFETCH(qint32, status);
    const IcmpMatch match = ParseRawPacket(packet, kKey);
    QCOMPARE(match.kind, kind);
    QCOMPARE(match.status, status);
}

// The same table as ErrorStatus, this time through a whole raw packet, so the raw path maps every
// listed type/code the same way.
void TestIcmpPacket::RawErrorForEveryType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint32>("status");
    for (const ErrorCase& e : kErrors)
        QTest::newRow(e.name) << int(e.type) << int(e.code) << e.status;
}

void TestIcmpPacket::RawErrorForEveryType() {
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(qint32, status);
    // Each packet is an error from kOther that quotes the default 8-byte echo header of our
    // request.
    const Bytes packet =
        Ip(kOther, kLoopback, IcmpError(quint8(type), quint8(code), OurRequestOnWire()));
    const IcmpMatch match = ParseRawPacket(packet, kKey);
    QCOMPARE(match.kind, IcmpMatchKind::Error);
    QCOMPARE(match.status, status);
}

void TestIcmpPacket::TruncatedRawPacketsAreNeverOurs_data() {
    QTest::addColumn<Bytes>("packet");
    QTest::newRow("reply") << Ip(kLoopback, kLoopback, Echo(0, kId, kSeq));
    QTest::newRow("error") << Ip(kOther, kLoopback, IcmpError(3, 1, OurRequestOnWire()));
}

// Every shorter prefix of a packet that is ours is refused, without reading past its end.
void TestIcmpPacket::TruncatedRawPacketsAreNeverOurs() {
    QFETCH(Bytes, packet);
    // The whole packet is checked first, so the refusals below come from the truncation and not
    // from a packet that never matched.
    QVERIFY(ParseRawPacket(packet, kKey).kind != IcmpMatchKind::NotOurs);
    // Lengths run from 0 up to one byte short of the full packet.
    for (std::size_t length = 0; length < packet.size(); ++length) {
        // A copy of exactly this length, so a sanitizer sees any read beyond it.
        const Bytes prefix(packet.begin(), packet.begin() + std::ptrdiff_t(length));
        // The failure message names the length that was wrongly accepted.
        QVERIFY2(ParseRawPacket(prefix, kKey).kind == IcmpMatchKind::NotOurs,
                 qPrintable(QString::number(length)));
    }
}

// Maps the errno of a failed send to a status. ENOBUFS, ENOMEM and EAGAIN all mean no resources;
// the listed errnos with no mapping of their own, 0 included, become general failure.
void TestIcmpPacket::SendErrno_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<qint32>("status");
    QTest::newRow("ENETUNREACH") << ENETUNREACH << kStatusDestNetUnreachable;
    QTest::newRow("EHOSTUNREACH") << EHOSTUNREACH << kStatusDestHostUnreachable;
    QTest::newRow("EACCES") << EACCES << kStatusBadDestination;
    QTest::newRow("EMSGSIZE") << EMSGSIZE << kStatusPacketTooBig;
    QTest::newRow("ENOBUFS") << ENOBUFS << kStatusNoResources;
    QTest::newRow("ENOMEM") << ENOMEM << kStatusNoResources;
    QTest::newRow("EAGAIN") << EAGAIN << kStatusNoResources;
    QTest::newRow("EPERM") << EPERM << kStatusGeneralFailure;
    QTest::newRow("EINVAL") << EINVAL << kStatusGeneralFailure;
    QTest::newRow("no errno") << 0 << kStatusGeneralFailure;
}

void TestIcmpPacket::SendErrno() {
    QFETCH(int, error);
    QFETCH(qint32, status);
    QCOMPARE(StatusFromSendErrno(error), status);
}

// In ICMPv6, types 1-4 are the reported errors. Informational types from 128 up, unassigned error
// type 5 and type 0 report nothing.
void TestIcmpPacket::Icmpv6ErrorStatus_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint32>("status"); // 0: not reported
    QTest::newRow("no route") << 1 << 0 << kStatusDestNetUnreachable;
    QTest::newRow("beyond the source's scope") << 1 << 2 << kStatusDestNetUnreachable;
    QTest::newRow("administratively prohibited") << 1 << 1 << kStatusDestHostUnreachable;
    QTest::newRow("address unreachable") << 1 << 3 << kStatusDestHostUnreachable;
    QTest::newRow("source address failed policy") << 1 << 5 << kStatusDestHostUnreachable;
    QTest::newRow("reject route") << 1 << 6 << kStatusDestHostUnreachable;
    QTest::newRow("port unreachable") << 1 << 4 << kStatusDestPortUnreachable;
    // Code 7 has no mapping of its own here and falls to host unreachable, like an unknown code.
    QTest::newRow("source routing header error") << 1 << 7 << kStatusDestHostUnreachable;
    QTest::newRow("unknown unreachable code") << 1 << 200 << kStatusDestHostUnreachable;
    QTest::newRow("packet too big") << 2 << 0 << kStatusPacketTooBig;
    QTest::newRow("hop limit exceeded") << 3 << 0 << kStatusTtlExpiredTransit;
    QTest::newRow("reassembly time exceeded") << 3 << 1 << kStatusTtlExpiredReassembly;
    QTest::newRow("parameter problem, header field") << 4 << 0 << kStatusParameterProblem;
    QTest::newRow("parameter problem, next header") << 4 << 1 << kStatusParameterProblem;
    QTest::newRow("parameter problem, option") << 4 << 2 << kStatusParameterProblem;
    QTest::newRow("echo request") << 128 << 0 << 0;
    QTest::newRow("echo reply") << 129 << 0 << 0;
    QTest::newRow("neighbour solicitation") << 135 << 0 << 0;
    QTest::newRow("redirect") << 137 << 0 << 0;
    QTest::newRow("unassigned error type") << 5 << 0 << 0;
    QTest::newRow("type 0") << 0 << 0 << 0;
}

void TestIcmpPacket::Icmpv6ErrorStatus() {
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(qint32, status);
    // The leading :: names the free function, which the test slot of the same name would otherwise
    // hide inside this member.
    QCOMPARE(::Icmpv6ErrorStatus(type, code).value_or(0), status);
    // The status goes by the key's family: the same numbers mean other things in IPv4.
    QCOMPARE(ErrorStatusFor(kKey6, type, code).value_or(0), status);
    // For an IPv4 key the result equals IcmpErrorStatus for the same numbers. For example, type 3
    // code 0 is hop limit exceeded for kKey6 but net unreachable for kKey.
    QCOMPARE(ErrorStatusFor(kKey, type, code), IcmpErrorStatus(type, code));
}

void TestIcmpPacket::Icmpv6EchoRequestLayout() {
    const Bytes payload{'H', 'I'};
    // Bytes 2-3 stay zero: unlike BuildEchoRequest, this builder leaves the checksum field unset.
    QCOMPARE(BuildIcmpv6EchoRequest(0xBEEF, 0x0203, payload),
             (Bytes{128, 0, 0, 0, 0xBE, 0xEF, 0x02, 0x03, 'H', 'I'}));
}

namespace {
// The IPv6 header of a packet from source to destination carrying payloadBytes of ICMPv6.
Bytes Ipv6Header(const IpAddress& source, const IpAddress& destination, std::size_t payloadBytes,
                 quint8 nextHeader = 58) {
    // Payload length goes in bytes 4-5, the next header in 6 (58 is ICMPv6), and hop limit 64 in
    // 7. The source starts at byte 8 and the destination at 24; traffic class and flow label stay
    // zero.
    Bytes header(40, 0);
    header[0] = 0x60;
    Put16(header, 4, quint16(payloadBytes));
    header[6] = nextHeader;
    header[7] = 64;
    std::copy(source.ipv6.begin(), source.ipv6.end(), header.begin() + 8);
    std::copy(destination.ipv6.begin(), destination.ipv6.end(), header.begin() + 24);
    return header;
}

// An ICMPv6 error quoting our request (IPv6 header and echo header) as a router sends it.
Bytes Icmpv6Error(quint8 type, quint8 code, const IpAddress& quotedDestination,
                  const Bytes& quotedEcho, quint8 nextHeader = 58) {
    // Type, code, then checksum and the unused word left zero.
    Bytes error{type, code, 0, 0, 0, 0, 0, 0};
    // The quoted source is always kLoopback6; rows vary only the quoted destination, the quoted
    // echo and the next header.
    const Bytes header = Ipv6Header(kLoopback6, quotedDestination, quotedEcho.size(), nextHeader);
    error.insert(error.end(), header.begin(), header.end());
    error.insert(error.end(), quotedEcho.begin(), quotedEcho.end());
    return error;
}
} // namespace

// Each packet goes to both the datagram reply parser and the raw ICMPv6 parser. ParseDatagramReply
// accepts only replies, so each error row expects NotOurs from it.
void TestIcmpPacket::Icmpv6Packet_data() {
    QTest::addColumn<Bytes>("packet");
    QTest::addColumn<IpAddress>("source");
    QTest::addColumn<bool>("checkIdentifier");
    QTest::addColumn<IcmpMatchKind>("datagramKind"); // as a datagram socket reads it
    QTest::addColumn<IcmpMatchKind>("rawKind");      // as a raw ICMPv6 socket reads it
    QTest::addColumn<qint32>("status");
    using K = IcmpMatchKind;
    const Bytes request = Echo(128, kId, kSeq);
    QTest::newRow("our reply") << Echo(129, kId, kSeq) << kLoopback6 << true << K::Reply << K::Reply
                               << 0;
    QTest::newRow("forged: right fields, another source")
        << Echo(129, kId, kSeq) << kOther6 << true << K::NotOurs << K::NotOurs << 0;
    // The same bytes from an IPv4 source are refused: the source's family must match the key's.
    QTest::newRow("same bytes from the IPv4 loopback")
        << Echo(129, kId, kSeq) << IpAddress(kLoopback) << true << K::NotOurs << K::NotOurs << 0;
    QTest::newRow("wrong identifier")
        << Echo(129, kId + 1, kSeq) << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    // With the identifier check off, a wrong identifier is accepted by both parsers, as on the
    // IPv4 datagram path.
    QTest::newRow("identifier unknown: sequence decides")
        << Echo(129, kId + 1, kSeq) << kLoopback6 << false << K::Reply << K::Reply << 0;
    QTest::newRow("wrong sequence")
        << Echo(129, kId, kSeq + 1) << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    // Type 0 is the IPv4 echo reply; in ICMPv6 only 129 is a reply.
    QTest::newRow("an IPv4 echo reply")
        << Echo(0, kId, kSeq) << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    // Type 128 is our own request and is never taken as the reply.
    QTest::newRow("our own request")
        << request << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    QTest::newRow("reply cut to 7 bytes")
        << Prefix(Echo(129, kId, kSeq), 7) << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    QTest::newRow("empty") << Bytes{} << kLoopback6 << true << K::NotOurs << K::NotOurs << 0;
    // Errors come to a raw socket as packets, from a router: any source.
    QTest::newRow("no route") << Icmpv6Error(1, 0, kLoopback6, request) << kOther6 << true
                              << K::NotOurs << K::Error << kStatusDestNetUnreachable;
    // Only the 8-byte echo header is quoted, so the token is absent and identifier and sequence
    // decide, as in DatagramError.
    QTest::newRow("address unreachable, 8 quoted bytes")
        << Icmpv6Error(1, 3, kLoopback6, Prefix(request, 8)) << kOther6 << true << K::NotOurs
        << K::Error << kStatusDestHostUnreachable;
    QTest::newRow("packet too big") << Icmpv6Error(2, 0, kLoopback6, request) << kOther6 << true
                                    << K::NotOurs << K::Error << kStatusPacketTooBig;
    QTest::newRow("hop limit") << Icmpv6Error(3, 0, kLoopback6, request) << kOther6 << true
                               << K::NotOurs << K::Error << kStatusTtlExpiredTransit;
    QTest::newRow("parameter problem") << Icmpv6Error(4, 1, kLoopback6, request) << kOther6 << true
                                       << K::NotOurs << K::Error << kStatusParameterProblem;
    QTest::newRow("error about another destination")
        << Icmpv6Error(1, 3, kOther6, request) << kOther6 << true << K::NotOurs << K::NotOurs << 0;
    QTest::newRow("error about another sequence")
        << Icmpv6Error(1, 3, kLoopback6, Echo(128, kId, kSeq + 1)) << kOther6 << true << K::NotOurs
        << K::NotOurs << 0;
    QTest::newRow("error quoting a reply") << Icmpv6Error(1, 3, kLoopback6, Echo(129, kId, kSeq))
                                           << kOther6 << true << K::NotOurs << K::NotOurs << 0;
    // A next header of 0 in the quoted header means the echo does not follow the IPv6 header
    // directly, and the error is refused.
    QTest::newRow("error with an extension header quoted")
        << Icmpv6Error(1, 3, kLoopback6, request, 0) << kOther6 << true << K::NotOurs << K::NotOurs
        << 0;
    QTest::newRow("error, quoted echo cut to 7 bytes")
        << Icmpv6Error(1, 3, kLoopback6, Prefix(request, 7)) << kOther6 << true << K::NotOurs
        << K::NotOurs << 0;
    // 8 + 39 bytes end one byte before the quoted IPv6 header is complete.
    QTest::newRow("error, quoted IPv6 header cut")
        << Prefix(Icmpv6Error(1, 3, kLoopback6, request), 8 + 39) << kOther6 << true << K::NotOurs
        << K::NotOurs << 0;
    // Type 137 is a redirect, not an error, even when it quotes our request.
    QTest::newRow("redirect quoting our request")
        << Icmpv6Error(137, 0, kLoopback6, request) << kOther6 << true << K::NotOurs << K::NotOurs
        << 0;
}

void TestIcmpPacket::Icmpv6Packet() {
    QFETCH(Bytes, packet);
    QFETCH(IpAddress, source);
    QFETCH(bool, checkIdentifier);
    QFETCH(IcmpMatchKind, datagramKind);
    QFETCH(IcmpMatchKind, rawKind);
    QFETCH(qint32, status);
    EchoKey key = kKey6;
    // The same checkIdentifier setting applies to both parsers, so their rows stay comparable.
    key.checkIdentifier = checkIdentifier;
    QCOMPARE(ParseDatagramReply(packet, source, key).kind, datagramKind);
    const IcmpMatch raw = ParseRawIcmpv6Packet(packet, source, key);
    QCOMPARE(raw.kind, rawKind);
    QCOMPARE(raw.status, status);
    // An IPv4 key never takes an ICMPv6 packet, and the IPv4 raw parser never an IPv6 key.
    QCOMPARE(ParseRawIcmpv6Packet(packet, source, kKey).kind, IcmpMatchKind::NotOurs);
    // The ICMPv6 bytes are wrapped in an IPv4 header, so the packet itself would parse and only
    // the key's family can refuse it.
    QCOMPARE(ParseRawPacket(Ip(kLoopback, kLoopback, packet), key).kind, IcmpMatchKind::NotOurs);
}

namespace {
// A message as recvmsg(MSG_ERRQUEUE) fills it, in buffers of exactly the given sizes.
struct QueuedError {
    bool ipv6 = false;
    // Defaults describe an IPv4 ICMP host unreachable; QueuedV4 adds the name and quote, and
    // QueuedV6 swaps in the IPv6 level, type and origin.
    int level = SOL_IP;
    int type = IP_RECVERR;
    quint8 origin = SO_EE_ORIGIN_ICMP;
    // These become ee_type and ee_code, the ICMP type and code the parser maps to a status.
    quint8 icmpType = 3;
    quint8 icmpCode = 1;
    // Read only for local-origin errors, whose status comes from the errno rather than the ICMP
    // code.
    quint32 errnoValue = EHOSTUNREACH;
    std::optional<IpAddress> named; // the original destination in msg_name
    // The quoted request, given to the parser as the received data.
    Bytes quoted;
    std::ptrdiff_t cmsgLenChange = 0; // added to the control message's stated length
    std::ptrdiff_t controlCut = 0;    // bytes taken off the control buffer's end
};
} // namespace
// Lets QueuedError be a QTest column.
Q_DECLARE_METATYPE(QueuedError)

namespace {
// The buffers of one queued message and the msghdr over them, as recvmsg fills them. The
// offender's address, when given, follows the error in the control message as the kernel
// appends it (offenderBytes of it, to cut it short).
struct QueuedMessage {
    // message points into control, name and part, and part points into quoted. The object must
    // stay in place while message is used; a copy's msghdr would still point at the original's
    // buffers.
    std::vector<unsigned char> control;
    sockaddr_storage name{};
    Bytes quoted;
    iovec part{};
    msghdr message{};

    QueuedMessage(const QueuedError& queued, const std::optional<IpAddress>& offender = {},
                  std::size_t offenderBytes = sizeof(sockaddr_in6)) {
        // Fills the extended error the kernel puts in an IP_RECVERR or IPV6_RECVERR control
        // message.
        sock_extended_err error{};
        error.ee_errno = queued.errnoValue;
        error.ee_origin = queued.origin;
        error.ee_type = queued.icmpType;
        error.ee_code = queued.icmpCode;
        sockaddr_storage offenderName{};
        // NameOf returns 0 when no offender is given, and then nothing is appended.
        const socklen_t offenderLength = NameOf(offender, offenderName);
        // Cuts the address to offenderBytes but never beyond its real size. An IPv6 router with
        // sizeof(sockaddr_in6) - 1 appends one byte short; an IPv4 router with the default appends
        // the whole sockaddr_in.
        const std::size_t appended =
            offender ? std::min<std::size_t>(offenderBytes, offenderLength) : 0;
        const std::size_t errorBytes = sizeof error + appended;
        // CMSG_SPACE includes trailing alignment, so the zeroed buffer has room for the header,
        // the error and the appended address.
        control.assign(CMSG_SPACE(errorBytes), 0);
        cmsghdr header{};
        header.cmsg_level = queued.level;
        header.cmsg_type = queued.type;
        // cmsgLenChange moves only the stated length: +1 claims a byte the buffer will not hold,
        // and -1 leaves the data one byte short of what was written.
        header.cmsg_len = std::size_t(std::ptrdiff_t(CMSG_LEN(errorBytes)) + queued.cmsgLenChange);
        std::memcpy(control.data(), &header, sizeof header);
        // CMSG_LEN(0) is the aligned header size, where CMSG_DATA points; CMSG_LEN(sizeof error)
        // is right after the error struct, where the offender goes.
        std::memcpy(control.data() + CMSG_LEN(0), &error, sizeof error);
        std::memcpy(control.data() + CMSG_LEN(sizeof error), &offenderName, appended);
        // The buffer is trimmed to CMSG_LEN, dropping the padding, and then controlCut more.
        // msg_controllen thus equals the stated length unless a row changes one of them.
        control.resize(std::size_t(std::ptrdiff_t(CMSG_LEN(errorBytes)) - queued.controlCut));

        quoted = queued.quoted;
        // The iovec points at this object's copy of the quote, which lives as long as message
        // does.
        part = {quoted.data(), quoted.size()};
        message.msg_name = &name;
        // With no name, msg_namelen is 0; the parser must then treat the destination as unnamed.
        message.msg_namelen = NameOf(queued.named, name);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }

    // Writes only family and address into name, whose other bytes stay as the caller zeroed them,
    // and returns the length for msg_namelen. IPv6 is checked first because an IpAddress carries
    // both forms.
    static socklen_t NameOf(const std::optional<IpAddress>& address, sockaddr_storage& name) {
        if (address && address->isIpv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&name);
            in6->sin6_family = AF_INET6;
            std::memcpy(in6->sin6_addr.s6_addr, address->ipv6.data(), 16);
            return sizeof *in6;
        }
        if (address) {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&name);
            in4->sin_family = AF_INET;
            // The IpAddress holds IPv4 in host order; sin_addr needs network order.
            in4->sin_addr.s_addr = htonl(address->ipv4);
            return sizeof *in4;
        }
        return 0;
    }
};

// An IPv4 host-unreachable message about our request: loopback named, and the whole echo request
// with its token quoted.
QueuedError QueuedV4() {
    QueuedError v4;
    v4.named = IpAddress(kLoopback);
    v4.quoted = Echo(8, kId, kSeq);
    return v4;
}

// The IPv6 counterpart, an address-unreachable (type 1 code 3) message with the IPv6 level, type
// and origin.
QueuedError QueuedV6() {
    QueuedError v6;
    v6.ipv6 = true;
    v6.level = SOL_IPV6;
    v6.type = IPV6_RECVERR;
    v6.origin = SO_EE_ORIGIN_ICMP6;
    v6.icmpType = 1;
    v6.icmpCode = 3;
    v6.named = kLoopback6;
    v6.quoted = Echo(128, kId, kSeq);
    return v6;
}
} // namespace

// Each row copies v4 or v6 and changes one field, so a refusal can be traced to that field.
void TestIcmpPacket::ErrorQueueMessage_data() {
    QTest::addColumn<QueuedError>("queued");
    QTest::addColumn<bool>("ipv6Key");
    QTest::addColumn<qint32>("status"); // 0: not ours
    const QueuedError v4 = QueuedV4();
    const QueuedError v6 = QueuedV6();

    QTest::newRow("IPv4 host unreachable") << v4 << false << kStatusDestHostUnreachable;
    QTest::newRow("IPv6 address unreachable") << v6 << true << kStatusDestHostUnreachable;
    QueuedError e = v6;
    e.icmpType = 2;
    e.icmpCode = 0;
    QTest::newRow("IPv6 packet too big") << e << true << kStatusPacketTooBig;
    e = v6;
    e.icmpType = 1;
    e.icmpCode = 0;
    QTest::newRow("IPv6 no route") << e << true << kStatusDestNetUnreachable;
    e = v4;
    e.named.reset();
    // A message with no name is accepted on the quote alone, like DatagramError's unnamed row.
    QTest::newRow("no name") << e << false << kStatusDestHostUnreachable;
    e = v4;
    e.named = IpAddress(kOther);
    QTest::newRow("about another destination") << e << false << 0;
    e = v6;
    e.named = kOther6;
    QTest::newRow("IPv6 about another destination") << e << true << 0;
    // The message's family must match the key's; IPv4 level and origin are refused with an IPv6
    // key, and the reverse.
    QTest::newRow("IPv4 message, IPv6 key") << v4 << true << 0;
    QTest::newRow("IPv6 message, IPv4 key") << v6 << false << 0;
    e = v4;
    e.quoted = Echo(8, kId, kSeq + 1);
    QTest::newRow("another sequence quoted") << e << false << 0;
    e = v4;
    // A local-origin error comes from this host's own stack. Its status follows the errno
    // (EMSGSIZE gives packet too big), not the ICMP fields.
    e.origin = SO_EE_ORIGIN_LOCAL;
    e.errnoValue = EMSGSIZE;
    QTest::newRow("local error: message too long") << e << false << kStatusPacketTooBig;
    e = v6;
    e.origin = SO_EE_ORIGIN_LOCAL;
    e.errnoValue = EMSGSIZE;
    QTest::newRow("IPv6 local error") << e << true << kStatusPacketTooBig;
    e = v4;
    // An origin of none carries no error to report.
    e.origin = SO_EE_ORIGIN_NONE;
    QTest::newRow("origin none") << e << false << 0;
    e = v4;
    // The control message's level is not an IP error level, so it is refused even though the error
    // bytes are intact.
    e.level = SOL_SOCKET;
    QTest::newRow("other level") << e << false << 0;
    e = v4;
    e.cmsgLenChange = 1;
    // The stated length is one byte beyond the buffer, so reading it whole would overrun; the
    // message is refused.
    QTest::newRow("stated length beyond the buffer") << e << false << 0;
    e = v4;
    e.cmsgLenChange = -1;
    QTest::newRow("stated length short of the error") << e << false << 0;
    e = v4;
    e.controlCut = 1;
    // Cutting one byte off the buffer's end leaves the control data shorter than its stated
    // length.
    QTest::newRow("control buffer cut") << e << false << 0;
}

void TestIcmpPacket::ErrorQueueMessage() {
    QFETCH(QueuedError, queued);
    QFETCH(bool, ipv6Key);
    QFETCH(qint32, status);
    // Built in place and used before it leaves scope, since its msghdr points into its own
    // members.
    QueuedMessage queuedMessage(queued);
    const IcmpMatch match = ParseErrorQueueMessage(
        queuedMessage.message, queuedMessage.quoted.size(), ipv6Key ? kKey6 : kKey);
    QCOMPARE(match.kind, status ? IcmpMatchKind::Error : IcmpMatchKind::NotOurs);
    QCOMPARE(match.status, status);
}

// The path tracer's reading of its error queue: whichever request an error is about, with
// the router that sent it.
void TestIcmpPacket::ErrorQueueAnswer_data() {
    QTest::addColumn<QueuedError>("queued");
    QTest::addColumn<std::optional<IpAddress>>("offender");
    QTest::addColumn<int>("offenderBytes");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<qint32>("status"); // 0: nothing read
    QTest::addColumn<std::optional<IpAddress>>("from");
    // Host order, like kLoopback.
    const IpAddress router(0x0A630101);
    const IpAddress router6 = *ParseIpv6Text(u"fd00:99:1::1");
    QueuedError te = QueuedV4();
    te.icmpType = 11;
    te.icmpCode = 0;
    QueuedError te6 = QueuedV6();
    te6.icmpType = 3;
    te6.icmpCode = 0;
    // whole is sizeof(sockaddr_in6) for both families, and NameOf's length caps an IPv4 router at
    // sockaddr_in's size.
    const int whole = int(sizeof(sockaddr_in6));
    QTest::newRow("time exceeded, router named")
        << te << std::optional(router) << whole << false << kStatusTtlExpiredTransit
        << std::optional(router);
    QTest::newRow("IPv6 time exceeded, router named")
        << te6 << std::optional(router6) << whole << true << kStatusTtlExpiredTransit
        << std::optional(router6);
    QTest::newRow("unreachable from a router")
        << QueuedV4() << std::optional(router) << whole << false << kStatusDestHostUnreachable
        << std::optional(router);
    // The error is still reported with its status, but an offender cut one byte short gives no
    // from.
    QTest::newRow("router's address cut short")
        << te6 << std::optional(router6) << int(sizeof(sockaddr_in6)) - 1 << true
        << kStatusTtlExpiredTransit << std::optional<IpAddress>();
    // An IPv6 router on an IPv4 message is not taken as the sender; the status stands.
    QTest::newRow("router of the other family")
        << te << std::optional(router6) << whole << false << kStatusTtlExpiredTransit
        << std::optional<IpAddress>();
    // With no offender appended, from stays empty and the answer is otherwise kept.
    QTest::newRow("no router named") << te << std::optional<IpAddress>() << 0 << false
                                     << kStatusTtlExpiredTransit << std::optional<IpAddress>();
    QueuedError e = te;
    e.quoted = Echo(0, kId, kSeq);
    // A quoted reply is not a request this tracer sent, so nothing is read.
    QTest::newRow("quotes a reply, not a request")
        << e << std::optional(router) << whole << false << 0 << std::optional<IpAddress>();
    e = te;
    e.origin = SO_EE_ORIGIN_LOCAL;
    // Local-origin errors give no answer here, even with a router attached.
    QTest::newRow("local error") << e << std::optional(router) << whole << false << 0
                                 << std::optional<IpAddress>();
    // An IPv4 message read as if from an IPv6 socket gives nothing.
    QTest::newRow("IPv4 message, IPv6 socket")
        << te << std::optional(router) << whole << true << 0 << std::optional<IpAddress>();
    e = te;
    e.cmsgLenChange = 1;
    QTest::newRow("stated length beyond the buffer")
        << e << std::optional(router) << whole << false << 0 << std::optional<IpAddress>();
}

void TestIcmpPacket::ErrorQueueAnswer() {
    QFETCH(QueuedError, queued);
    QFETCH(std::optional<IpAddress>, offender);
    QFETCH(int, offenderBytes);
    QFETCH(bool, ipv6);
    QFETCH(qint32, status);
    QFETCH(std::optional<IpAddress>, from);
    QueuedMessage queuedMessage(queued, offender, std::size_t(offenderBytes));
    // Takes no key: identifier, sequence and destination are read from the message itself and
    // returned, as the asserts below check.
    const std::optional<EchoAnswer> answer =
        ReadErrorQueueAnswer(queuedMessage.message, queuedMessage.quoted.size(), ipv6);
    // status 0 in a row means no answer at all.
    QCOMPARE(answer.has_value(), status != 0);
    if (!answer)
        return;
    QCOMPARE(answer->kind, IcmpMatchKind::Error);
    QCOMPARE(answer->status, status);
    QCOMPARE(answer->identifier, kId);
    QCOMPARE(answer->sequence, kSeq);
    // The reported destination is the one named in msg_name, or empty when none was named.
    QVERIFY(answer->destination == queued.named);
    QVERIFY(answer->from == from);
    // The keyed parser agrees about the same message.
    QCOMPARE(ParseErrorQueueMessage(queuedMessage.message, queuedMessage.quoted.size(),
                                    ipv6 ? kKey6 : kKey)
                 .kind,
             IcmpMatchKind::Error);
}

// The raw sockets' packets as the path tracer reads them: who answered, about which request.
void TestIcmpPacket::RawAnswer_data() {
    QTest::addColumn<Bytes>("packet");
    QTest::addColumn<std::optional<IpAddress>>("source"); // IPv6: recvfrom's; IPv4: in the header
    QTest::addColumn<qint32>("status");                   // -1: nothing read
    QTest::addColumn<std::optional<IpAddress>>("from");
    QTest::addColumn<std::optional<IpAddress>>("destination");
    const quint32 router = 0x0A630101;
    const IpAddress router6 = *ParseIpv6Text(u"fd00:99:1::1");
    // Our request goes from loopback to kOther, so errors quoting it name kOther as the
    // destination.
    const Bytes request = Ip(kLoopback, kOther, Echo(8, kId, kSeq));
    QTest::newRow("IPv4 time exceeded from a router")
        << Ip(router, kLoopback, IcmpError(11, 0, request)) << std::optional<IpAddress>()
        << kStatusTtlExpiredTransit << std::optional(IpAddress(router))
        << std::optional(IpAddress(kOther));
    // A reply names the host as both sender and destination.
    QTest::newRow("IPv4 reply from the host")
        << Ip(kOther, kLoopback, Echo(0, kId, kSeq)) << std::optional<IpAddress>() << kStatusSuccess
        << std::optional(IpAddress(kOther)) << std::optional(IpAddress(kOther));
    Bytes broken = Ip(router, kLoopback, IcmpError(11, 0, request));
    // Inverting the last byte breaks the ICMP checksum, and the packet is refused.
    broken.back() ^= 0xFF;
    QTest::newRow("IPv4 error with a bad checksum")
        << broken << std::optional<IpAddress>() << -1 << std::optional<IpAddress>()
        << std::optional<IpAddress>();
    // Our own outgoing request gives no answer.
    QTest::newRow("IPv4 echo request seen on loopback")
        << Ip(kLoopback, kOther, Echo(8, kId, kSeq)) << std::optional<IpAddress>() << -1
        << std::optional<IpAddress>() << std::optional<IpAddress>();
    // ICMPv6 time exceeded: header, then our request's IPv6 header and echo header.
    Bytes quoted6(40, 0);
    // Version 6 and next header ICMPv6; the quoted source stays zero and only the destination,
    // kOther6, is written at offset 24.
    quoted6[0] = 0x60;
    quoted6[6] = 58;
    std::copy(kOther6.ipv6.begin(), kOther6.ipv6.end(), quoted6.begin() + 24);
    const Bytes echo6 = Echo(128, kId, kSeq);
    quoted6.insert(quoted6.end(), echo6.begin(), echo6.end());
    Bytes error6{3, 0, 0, 0, 0, 0, 0, 0};
    error6.insert(error6.end(), quoted6.begin(), quoted6.end());
    // For IPv6 the sender comes from recvfrom rather than from a header in the packet.
    QTest::newRow("IPv6 time exceeded from a router")
        << error6 << std::optional(router6) << kStatusTtlExpiredTransit << std::optional(router6)
        << std::optional(kOther6);
    QTest::newRow("IPv6 reply from the host")
        << Echo(129, kId, kSeq) << std::optional(kOther6) << kStatusSuccess
        << std::optional(kOther6) << std::optional(kOther6);
    // 8 + 40 + 7 bytes: the error header, the whole quoted IPv6 header, then seven bytes of the
    // echo header, one short.
    Bytes cut6(error6.begin(), error6.begin() + 8 + 40 + 7);
    QTest::newRow("IPv6 error quoting less than the echo header")
        << cut6 << std::optional(router6) << -1 << std::optional<IpAddress>()
        << std::optional<IpAddress>();
}

void TestIcmpPacket::RawAnswer() {
    QFETCH(Bytes, packet);
    QFETCH(std::optional<IpAddress>, source);
    QFETCH(qint32, status);
    QFETCH(std::optional<IpAddress>, from);
    QFETCH(std::optional<IpAddress>, destination);
    const std::optional<EchoAnswer> answer =
        source ? ReadRawIcmpv6Answer(packet, *source) : ReadRawIpv4Answer(packet);
    // -1 in a row means no answer.
    QCOMPARE(answer.has_value(), status != -1);
    if (!answer)
        return;
    // kStatusSuccess marks a reply; any other status an error.
    QCOMPARE(answer->kind, status == kStatusSuccess ? IcmpMatchKind::Reply : IcmpMatchKind::Error);
    QCOMPARE(answer->status, status);
    QCOMPARE(answer->sequence, kSeq);
    QCOMPARE(answer->identifier, kId);
    QVERIFY(answer->from == from);
    QVERIFY(answer->destination == destination);
}

// Rows mimic the kernel table: local_address is hex address:port, the port column holds the ICMP
// identifier (3318 here is 0x3318), and the inode column tells our socket from others.
void TestIcmpPacket::OtherOwnersOfTheIdentifier_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("others"); // of identifier 0x3318 beside our socket, inode 32974
    const QByteArray header4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops             \n";
    const QByteArray ours = "    8: 00000000:3318 00000000:0000 07 00000000:00000000 00:00000000 "
                            "00000000     0        0 32974 2 00000000c0ed4062 0         \n";
    const QByteArray second = "    8: 0100007F:3318 00000000:0000 07 00000000:00000000 "
                              "00:00000000 00000000 65534        0 33012 2 000000001d2e7a90 0\n";
    // Port 3319 is a different identifier and is not counted.
    const QByteArray otherPort = "    9: 00000000:3319 00000000:0000 07 00000000:00000000 "
                                 "00:00000000 00000000 65534        0 33013 2 000000001d2e7a91 0\n";
    QTest::newRow("ours alone") << header4 + ours << 0;
    QTest::newRow("a second user bound it (on 127.0.0.1)") << header4 + ours + second << 1;
    QTest::newRow("another identifier") << header4 + ours + otherPort << 0;
    // Our inode is absent, and the remaining socket on the identifier still counts.
    QTest::newRow("ours gone, another holds it") << header4 + second << 1;
    // The IPv6 table's 32-digit addresses shift the columns; the identifier after the address must
    // still be found.
    QTest::newRow("IPv6 table")
        << QByteArray("  sl  local_address                         remote_address             "
                      "           st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode "
                      "ref pointer drops\n"
                      "    9: 00000000000000000000000000000000:3318 "
                      "00000000000000000000000000000000:0000 07 00000000:00000000 00:00000000 "
                      "00000000 65534        0 40001 2 00000000f106ab85 0\n")
        << 1;
    // A line cut before its inode column is not counted.
    QTest::newRow("cut off mid-line") << header4 + second.left(40) << 0;
    // An empty table yields no others.
    QTest::newRow("empty") << QByteArray() << 0;
}

// The kernel's table of ICMP datagram sockets, as /proc/net/icmp and /proc/net/icmp6 list it:
// sockets bound to our identifier other than our own.
void TestIcmpPacket::OtherOwnersOfTheIdentifier() {
    QFETCH(QByteArray, table);
    QFETCH(int, others);
    // Passes our identifier and our socket's inode; the result counts matching lines other than
    // ours.
    QCOMPARE(OtherOwners(table, 0x3318, 32974), others);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestIcmpPacket)
#include "test_icmp_packet.moc"
