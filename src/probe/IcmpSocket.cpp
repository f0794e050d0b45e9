/*
 * Opens an ICMP or ICMPv6 socket, datagram kind first and raw as fallback, and prepares it. A
 * datagram socket is bound so the kernel picks its local port, which is read back as the echo
 * identifier. A raw socket gets a kernel filter on ICMP types. ToSocketAddress and
 * FromSocketAddress convert between IpAddress and sockaddr_storage for the socket calls.
 * IcmpSocket owns the descriptor, closes it on destruction or overwrite, and can only be moved.
 */
#include "IcmpSocket.h"

#include "IcmpPacket.h"

#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {
// From <linux/icmp.h>, which clashes with glibc's ICMP headers.
constexpr int kIcmpFilterOption = 1; // ICMP_FILTER at level SOL_RAW
struct IcmpTypeFilter {
    quint32 blockedTypes; // bit n set: type n is dropped by the kernel
};
} // namespace

// Leaves the source with fd -1 and kind None, so its destructor closes nothing.
IcmpSocket::IcmpSocket(IcmpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), kind_(std::exchange(other.kind_, EchoSocketKind::None)) {}

IcmpSocket& IcmpSocket::operator=(IcmpSocket&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held before taking the other's; the self check keeps a self-move
        // from closing its own descriptor.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        kind_ = std::exchange(other.kind_, EchoSocketKind::None);
    }
    return *this;
}

IcmpSocket::~IcmpSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

IcmpSocket OpenIcmpSocket(bool ipv6) {
    const int flags = SOCK_CLOEXEC | SOCK_NONBLOCK;
    const int family = ipv6 ? AF_INET6 : AF_INET;
    const int protocol = ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP);
    // When neither kind opens, the default object with fd -1 and kind None comes back.
    int fd = ::socket(family, SOCK_DGRAM | flags, protocol);
    if (fd >= 0)
        return {fd, EchoSocketKind::Datagram};
    fd = ::socket(family, SOCK_RAW | flags, protocol);
    if (fd >= 0)
        return {fd, EchoSocketKind::Raw};
    return {};
}

SocketAddress ToSocketAddress(const IpAddress& address, quint16 port) {
    SocketAddress result;
    if (address.isIpv6) {
        // IpAddress keeps ipv4 in host order, hence htonl below; the IPv6 bytes are already in
        // network order and are copied as they are.
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        std::memcpy(in6->sin6_addr.s6_addr, address.ipv6.data(), 16);
        in6->sin6_scope_id = address.scopeId;
        result.length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&result.storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.ipv4);
        result.length = sizeof(sockaddr_in);
    }
    return result;
}

std::optional<IpAddress> FromSocketAddress(const sockaddr_storage& storage, socklen_t length) {
    // The length check rejects addresses too short for their family; any other family gives
    // nothing.
    if (storage.ss_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(&storage);
        return IpAddress(ntohl(in4->sin_addr.s_addr));
    }
    if (storage.ss_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        IpAddress address = IpAddress::Ipv6At(in6->sin6_addr.s6_addr);
        address.scopeId = in6->sin6_scope_id;
        return address;
    }
    return std::nullopt;
}

std::optional<quint16> PrepareDatagramSocket(int fd, bool ipv6) {
    const int on = 1;
    if (ipv6)
        (void)::setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    else
        (void)::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    IpAddress any;
    any.isIpv6 = ipv6;
    // The family's unspecified address with port 0, so bind lets the kernel pick a free local
    // port.
    SocketAddress local = ToSocketAddress(any);
    if (::bind(fd, local.Get(), local.length) != 0)
        return std::nullopt;
    // getsockname needs the buffer's full size on input and writes back the real length.
    local.length = sizeof local.storage;
    if (::getsockname(fd, local.Get(), &local.length) != 0)
        return std::nullopt;
    const quint16 port = local.storage.ss_family == AF_INET6
                             ? reinterpret_cast<const sockaddr_in6*>(&local.storage)->sin6_port
                             : reinterpret_cast<const sockaddr_in*>(&local.storage)->sin_port;
    if (port == 0)
        return std::nullopt;
    return ntohs(port);
}

void FilterRawSocket(int fd, bool ipv6) {
    if (ipv6) {
        icmp6_filter filter{};
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const quint8 type : {kIcmpv6EchoReply, kIcmpv6DestUnreachable, kIcmpv6PacketTooBig,
                                  kIcmpv6TimeExceeded, kIcmpv6ParameterProblem})
            ICMP6_FILTER_SETPASS(type, &filter);
        (void)::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        return;
    }
    // Bit n blocks type n, so the complement lets only these five types through and drops every
    // other type below 32.
    const quint32 wanted = (1u << kIcmpEchoReply) | (1u << kIcmpDestUnreachable) |
                           (1u << kIcmpSourceQuench) | (1u << kIcmpTimeExceeded) |
                           (1u << kIcmpParameterProblem);
    const IcmpTypeFilter filter{~wanted};
    (void)::setsockopt(fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
}
