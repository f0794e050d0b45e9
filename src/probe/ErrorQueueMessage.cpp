/*
 * Reads one message from a datagram ICMP socket's error queue. The quoted request comes from the
 * first iovec and the destination from msg_name. The control buffer is walked with every header
 * bounds-checked, and only the family's RECVERR entry is decoded as a sock_extended_err.
 * ParseErrorQueueMessage checks ICMP errors against one EchoKey through the IcmpPacket parsers and
 * also takes local socket errors. ReadErrorQueueAnswer returns the first ICMP error about any echo
 * request, with the offender's address. Nothing is kept between calls.
 */
#include "ErrorQueueMessage.h"

#include "IpStatus.h"

#include <cstring>

#include <netinet/in.h>

#include <linux/errqueue.h>

namespace {

// The address of a socket address of the family (IPv6 when ipv6) that lies whole within
// the bytes; nothing for any other.
std::optional<IpAddress> AddressIn(const void* bytes, std::size_t length, bool ipv6) {
    // A null name gives nothing; nothing is read from it.
    if (bytes == nullptr)
        return std::nullopt;
    sa_family_t family = AF_UNSPEC;
    // The family is copied out alone first, because the bytes may be shorter than either address
    // structure and need not be aligned; fewer bytes than a family give nothing.
    if (length < sizeof family)
        return std::nullopt;
    std::memcpy(&family, bytes, sizeof family);
    if (!ipv6 && family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in name{};
        std::memcpy(&name, bytes, sizeof name);
        return IpAddress(ntohl(name.sin_addr.s_addr));
    }
    if (ipv6 && family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 name{};
        std::memcpy(&name, bytes, sizeof name);
        // The scope id is copied too, so a link-local address keeps its interface.
        IpAddress address = IpAddress::Ipv6At(name.sin6_addr.s6_addr);
        address.scopeId = name.sin6_scope_id;
        return address;
    }
    return std::nullopt;
}

// The destination the error names, when the message's name holds one of the family.
std::optional<IpAddress> OriginalDestination(const msghdr& message, bool ipv6) {
    return AddressIn(message.msg_name, message.msg_namelen, ipv6);
}

// The bytes the error quotes: the first min(dataBytes, iov_len) of the first iovec.
std::span<const quint8> QuotedBytes(const msghdr& message, std::size_t dataBytes) {
    // Without an iovec or its buffer the quote is empty, which the error readers refuse as shorter
    // than an echo header.
    if (message.msg_iov == nullptr || message.msg_iovlen == 0 ||
        message.msg_iov[0].iov_base == nullptr)
        return {};
    return {static_cast<const quint8*>(message.msg_iov[0].iov_base),
            std::min(dataBytes, message.msg_iov[0].iov_len)};
}

// The control messages, walked by hand: each header and its data must lie inside the
// buffer (CMSG_FIRSTHDR alone does not check the first one's length).
template <typename Visit> void ForEachControlMessage(const msghdr& message, Visit visit) {
    if (message.msg_control == nullptr)
        return;
    const auto* begin = static_cast<const unsigned char*>(message.msg_control);
    const std::size_t total = message.msg_controllen;
    std::size_t at = 0;
    // Each step is checked before it is taken, so at never passes total and total - at never
    // wraps; fewer bytes left than one header ends the walk.
    while (total - at >= sizeof(cmsghdr)) {
        cmsghdr header{};
        std::memcpy(&header, begin + at, sizeof header);
        // A length below the header size could not advance the walk, and one beyond the remaining
        // bytes would reach past the buffer; either ends the walk, keeping what was already
        // visited.
        if (header.cmsg_len < sizeof(cmsghdr) || header.cmsg_len > total - at)
            return;
        // The data starts at the aligned header size, so dataLength is what cmsg_len counts beyond
        // it.
        const std::size_t dataOffset = CMSG_LEN(0);
        visit(header, begin + at + dataOffset, header.cmsg_len - dataOffset);
        // The next header lies at the aligned length (a cmsg_len of 20 steps 24 bytes where
        // alignment is 8); when that padding would run past the buffer, the walk stops.
        const std::size_t step = CMSG_ALIGN(header.cmsg_len);
        if (step > total - at)
            return;
        at += step;
    }
}

} // namespace

IcmpMatch ParseErrorQueueMessage(const msghdr& message, std::size_t dataBytes, const EchoKey& key) {
    const std::span<const quint8> quoted = QuotedBytes(message, dataBytes);
    const std::optional<IpAddress> destination =
        OriginalDestination(message, key.destination.isIpv6);
    const int wantedLevel = key.destination.isIpv6 ? SOL_IPV6 : SOL_IP;
    const int wantedType = key.destination.isIpv6 ? IPV6_RECVERR : IP_RECVERR;
    const quint8 wantedOrigin = key.destination.isIpv6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;

    // best starts as NotOurs, which is also the result when no control message matches.
    IcmpMatch best;
    ForEachControlMessage(
        message, [&](const cmsghdr& header, const unsigned char* data, std::size_t dataLength) {
            // Only the family's RECVERR entry with room for a whole sock_extended_err is read.
            if (header.cmsg_level != wantedLevel || header.cmsg_type != wantedType ||
                dataLength < sizeof(sock_extended_err))
                return;
            sock_extended_err error{};
            std::memcpy(&error, data, sizeof error);
            IcmpMatch match;
            // An ICMP error of the key's family goes through the keyed datagram parser. A local
            // error with a non-zero errno is taken as ours outright. Any other origin stays
            // NotOurs.
            if (error.ee_origin == wantedOrigin) {
                match = ParseDatagramError(quoted, error.ee_type, error.ee_code, destination, key);
            } else if (error.ee_origin == SO_EE_ORIGIN_LOCAL && error.ee_errno != 0) {
                match = {IcmpMatchKind::Error, StatusFromSendErrno(int(error.ee_errno))};
            }
            if (match.kind == IcmpMatchKind::NotOurs)
                return;
            // The first match wins, but a source quench gives way to any later match: a quench
            // followed by net unreachable yields net unreachable.
            if (best.kind == IcmpMatchKind::NotOurs || best.status == kStatusSourceQuench)
                best = match;
        });
    return best;
}

std::optional<EchoAnswer> ReadErrorQueueAnswer(const msghdr& message, std::size_t dataBytes,
                                               bool ipv6) {
    const std::span<const quint8> quoted = QuotedBytes(message, dataBytes);
    const std::optional<IpAddress> destination = OriginalDestination(message, ipv6);
    const int wantedLevel = ipv6 ? SOL_IPV6 : SOL_IP;
    const int wantedType = ipv6 ? IPV6_RECVERR : IP_RECVERR;
    const quint8 wantedOrigin = ipv6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;

    std::optional<EchoAnswer> found;
    ForEachControlMessage(message, [&](const cmsghdr& header, const unsigned char* data,
                                       std::size_t dataLength) {
        // Once an answer is found, every later control message is skipped.
        if (found || header.cmsg_level != wantedLevel || header.cmsg_type != wantedType ||
            dataLength < sizeof(sock_extended_err))
            return;
        sock_extended_err error{};
        std::memcpy(&error, data, sizeof error);
        // Local errors quote no request, so only the family's ICMP origin is read here.
        if (error.ee_origin != wantedOrigin)
            return;
        // A quote that is no echo request, or a type that is no error, leaves found empty, and the
        // walk goes on to the next control message.
        found = ReadDatagramErrorAnswer(quoted, error.ee_type, error.ee_code, destination, ipv6);
        // The kernel puts the sender's address right after the error (SO_EE_OFFENDER).
        if (found)
            found->from = AddressIn(data + sizeof error, dataLength - sizeof error, ipv6);
    });
    return found;
}
