// ICMP and ICMPv6 echo packets as plain bytes: build our request, recognise the reply to it or
// an ICMP error about it. LinuxIcmpEcho calls these; they are pure and safe on any input bytes.
// One rule for every socket kind and both families: a reply is ours when it carries our
// identifier, sequence and token and comes from the address the request went to; an error is
// ours when the request it quotes carries them (as much of the token as the quote holds).
#pragma once

#include "EchoToken.h"
#include "IpAddress.h"

#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

// What identifies our one request.
struct EchoKey {
    IpAddress destination; // where the request went (never 0.0.0.0 or ::, see LinuxIcmpEcho)
    quint16 identifier = 0;
    quint16 sequence = 0;
    // False when the datagram socket's identifier could not be learnt: the kernel then still
    // delivers only this socket's packets, and the sequence alone is checked.
    bool checkIdentifier = true;
    // Leads the request's data: a reply must echo it whole, an error's quote as far as it
    // reaches (routers after RFC 792 quote only the echo header, Linux and RFC 1812 more).
    EchoToken token{};
};

enum class IcmpMatchKind { NotOurs, Reply, Error };

struct IcmpMatch {
    IcmpMatchKind kind = IcmpMatchKind::NotOurs;
    qint32 status = 0; // 0 for a reply, the IP status code of an error
};

constexpr quint8 kIcmpEchoReply = 0;
constexpr quint8 kIcmpDestUnreachable = 3;
constexpr quint8 kIcmpSourceQuench = 4;
constexpr quint8 kIcmpRedirect = 5;
constexpr quint8 kIcmpEchoRequest = 8;
constexpr quint8 kIcmpTimeExceeded = 11;
constexpr quint8 kIcmpParameterProblem = 12;
constexpr std::size_t kIcmpHeaderBytes = 8;

constexpr quint8 kIcmpv6DestUnreachable = 1;
constexpr quint8 kIcmpv6PacketTooBig = 2;
constexpr quint8 kIcmpv6TimeExceeded = 3;
constexpr quint8 kIcmpv6ParameterProblem = 4;
constexpr quint8 kIcmpv6EchoRequest = 128;
constexpr quint8 kIcmpv6EchoReply = 129;
constexpr std::size_t kIpv6HeaderBytes = 40;

// RFC 1071 Internet checksum of the bytes, as the 16-bit value to store big-endian.
// A packet that carries a correct checksum sums to 0.
quint16 InternetChecksum(std::span<const quint8> bytes);

// Echo request: type 8, code 0, checksum, identifier and sequence (big-endian), payload.
std::vector<quint8> BuildEchoRequest(quint16 identifier, quint16 sequence,
                                     std::span<const quint8> payload);

// ICMPv6 echo request: type 128, code 0, identifier, sequence, payload. The checksum covers
// a pseudo-header with the source address, which the kernel fills in; it is left 0.
std::vector<quint8> BuildIcmpv6EchoRequest(quint16 identifier, quint16 sequence,
                                           std::span<const quint8> payload);

// IP status of an ICMP error type/code; nothing for messages that are no error of ours to
// report (redirects, echo requests, unknown types).
std::optional<qint32> IcmpErrorStatus(int type, int code);

// IP status of an ICMPv6 error type/code, by the IPv4 code of the same meaning; nothing for
// informational messages (echo, neighbour discovery, redirects) and unknown types.
std::optional<qint32> Icmpv6ErrorStatus(int type, int code);

// The status of an error of the key's family (ICMP for IPv4, ICMPv6 for IPv6).
std::optional<qint32> ErrorStatusFor(const EchoKey& key, int type, int code);

// A packet without IP header, as a datagram socket (IPv4 or IPv6) or a raw ICMPv6 socket
// delivers it, from the source address recvfrom named: our echo reply or not ours.
IcmpMatch ParseDatagramReply(std::span<const quint8> packet, const IpAddress& source,
                             const EchoKey& key);

// An ICMP error from a datagram socket's error queue: the quoted bytes start with the echo
// header we sent; originalDestination is the address the error names, when it names one.
IcmpMatch ParseDatagramError(std::span<const quint8> quotedEcho, quint8 type, quint8 code,
                             std::optional<IpAddress> originalDestination, const EchoKey& key);

// A packet read from a raw ICMPv6 socket (no IPv6 header) from source: our reply, or an
// ICMPv6 error that quotes the IPv6 header and echo header of our request.
IcmpMatch ParseRawIcmpv6Packet(std::span<const quint8> packet, const IpAddress& source,
                               const EchoKey& key);

// A packet read from a raw IPv4 ICMP socket: IPv4 header, then ICMP. Our reply comes from the
// destination with our identifier and sequence and a correct checksum; an ICMP error quotes
// the IP header and echo header of our request.
IcmpMatch ParseRawPacket(std::span<const quint8> packet, const EchoKey& key);

// What one packet (or error-queue message) says about an echo request of ours, whichever of
// them it is: the path tracer has many requests out on one socket and matches by identifier,
// sequence and token itself. The keyed parsers above are this plus EchoKey's check.
struct EchoAnswer {
    IcmpMatchKind kind = IcmpMatchKind::NotOurs; // Reply or Error
    qint32 status = 0;                           // 0 for a reply, the IP status of an error
    quint8 type = 0;                             // as received (ICMP or ICMPv6)
    quint8 code = 0;
    quint16 identifier = 0; // of the request answered (a reply's own, an error's quoted one)
    quint16 sequence = 0;
    // Where that request went: a reply's source, the destination an error quotes or names;
    // nothing when the error names none.
    std::optional<IpAddress> destination;
    std::optional<IpAddress> from; // who sent the answer (the host, a router), when known
    // The data after the echo header, as far as it holds a token: a reply's echoed data, the
    // part of our request an error quotes (often nothing at all: see CarriesToken).
    EchoToken echoedToken{};
    std::size_t echoedTokenBytes = 0;
};

// True when the answer carries the token of the request it is about: a reply the whole token
// (it echoes all our data), an error as much of it as its quote holds; an error that quotes
// only the echo header is taken on identifier and (unpredictable) sequence alone.
bool CarriesToken(const EchoAnswer& answer, const EchoToken& token);

// True when the answer is about the key's request: its destination (when known), its
// identifier (when checked), its sequence and its token (CarriesToken).
bool AnswersKey(const EchoAnswer& answer, const EchoKey& key);

// A packet without IP header from source, as a datagram socket delivers it: an echo reply of
// the family (ICMPv6 when ipv6), else nothing.
std::optional<EchoAnswer> ReadDatagramReplyAnswer(std::span<const quint8> packet,
                                                  const IpAddress& source, bool ipv6);

// A datagram socket's ICMP error: the quoted bytes must start with an echo request header of
// the family and the type/code be an error; originalDestination as the error names it.
std::optional<EchoAnswer> ReadDatagramErrorAnswer(std::span<const quint8> quotedEcho, quint8 type,
                                                  quint8 code,
                                                  std::optional<IpAddress> originalDestination,
                                                  bool ipv6);

// A raw ICMPv6 socket's packet (no IPv6 header) from source: an echo reply, or an error that
// quotes the IPv6 header and echo request header of a request.
std::optional<EchoAnswer> ReadRawIcmpv6Answer(std::span<const quint8> packet,
                                              const IpAddress& source);

// A raw IPv4 socket's packet (IPv4 header, then ICMP with a correct checksum): an echo reply,
// or an error that quotes the IP header and echo request header of a request.
std::optional<EchoAnswer> ReadRawIpv4Answer(std::span<const quint8> packet);

// IP status for a failed sendto (or a local error of the socket), from errno.
qint32 StatusFromSendErrno(int error);
