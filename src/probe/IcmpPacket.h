// ICMP echo packets as plain bytes: build our request, recognise the reply to it or an ICMP
// error about it. LinuxIcmpEcho calls these; they are pure and safe on any input bytes.
#pragma once

#include <QtGlobal>
#include <optional>
#include <span>
#include <vector>

// What identifies our one request. Addresses in host byte order.
struct EchoKey {
    quint32 destination = 0;
    quint16 identifier = 0;
    quint16 sequence = 0;
    // False when the datagram socket's identifier could not be learnt: the kernel then still
    // delivers only this socket's packets, and the sequence alone is checked.
    bool checkIdentifier = true;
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

// RFC 1071 Internet checksum of the bytes, as the 16-bit value to store big-endian.
// A packet that carries a correct checksum sums to 0.
quint16 InternetChecksum(std::span<const quint8> bytes);

// Echo request: type 8, code 0, checksum, identifier and sequence (big-endian), payload.
std::vector<quint8> BuildEchoRequest(quint16 identifier, quint16 sequence,
                                     std::span<const quint8> payload);

// IP status of an ICMP error type/code; nothing for messages that are no error of ours to
// report (redirects, echo requests, unknown types).
std::optional<qint32> IcmpErrorStatus(int type, int code);

// A packet read from a datagram ICMP socket (ICMP header and data, no IP header).
IcmpMatch ParseDatagramReply(std::span<const quint8> packet, const EchoKey& key);

// An ICMP error from the datagram socket's error queue: the quoted bytes start with the echo
// header we sent; originalDestination is the address the error names, when it names one.
IcmpMatch ParseDatagramError(std::span<const quint8> quotedEcho, quint8 type, quint8 code,
                             std::optional<quint32> originalDestination, const EchoKey& key);

// A packet read from a raw ICMP socket: IPv4 header, then ICMP. Our reply comes from the
// destination with our identifier and sequence and a correct checksum; an ICMP error quotes
// the IP header and echo header of our request.
IcmpMatch ParseRawPacket(std::span<const quint8> packet, const EchoKey& key);

// IP status for a failed sendto (or a local error of the socket), from errno.
qint32 StatusFromSendErrno(int error);
