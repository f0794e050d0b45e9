// The ICMP and ICMPv6 sockets as the echo and the path tracer open and prepare them: the
// unprivileged datagram socket first, a raw socket (root or CAP_NET_RAW) as fallback, socket
// addresses of either family, the error queue, the identifier, the raw socket's type filter.
// Plain functions over file descriptors; any thread may call them.
#pragma once

#include "IcmpEcho.h"
#include "IpAddress.h"

#include <QtGlobal>
#include <optional>

#include <sys/socket.h>

// An open ICMP or ICMPv6 socket (non-blocking, close-on-exec); closed with the object.
class IcmpSocket {
public:
    IcmpSocket() = default;
    IcmpSocket(int fd, EchoSocketKind kind) : fd_(fd), kind_(kind) {}
    IcmpSocket(IcmpSocket&& other) noexcept;
    IcmpSocket& operator=(IcmpSocket&& other) noexcept;
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;
    ~IcmpSocket();
    int Fd() const { return fd_; }
    EchoSocketKind Kind() const { return kind_; }

private:
    int fd_ = -1;
    EchoSocketKind kind_ = EchoSocketKind::None;
};

// The datagram socket of the family, else a raw one; Kind() None when neither opens.
IcmpSocket OpenIcmpSocket(bool ipv6);

// A socket address of either family, as the socket calls want it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
};

SocketAddress ToSocketAddress(const IpAddress& address, quint16 port = 0);
std::optional<IpAddress> FromSocketAddress(const sockaddr_storage& storage, socklen_t length);

// Datagram socket: asks for ICMP errors on the error queue (IP_RECVERR / IPV6_RECVERR) and
// binds it to learn the identifier the kernel puts into every request (the socket's local
// port). Nothing when it cannot be learnt (the kernel then still delivers only this socket's
// packets). Failing to ask for errors is no failure either.
std::optional<quint16> PrepareDatagramSocket(int fd, bool ipv6);

// Raw socket: lets the kernel drop every ICMP type an echo never looks at (our own request
// seen on loopback among them). An unsupported filter is no failure.
void FilterRawSocket(int fd, bool ipv6);
