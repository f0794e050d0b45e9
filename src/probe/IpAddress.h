// An IPv4 or IPv6 address as the echo sends to it, and the text forms the probe reads and
// writes. Used by the probe's echo, its packet parser and its name lookup.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <optional>

struct IpAddress {
    bool isIpv6 = false;
    quint32 ipv4 = 0;                 // host byte order (127.0.0.1 is 0x7F000001)
    std::array<quint8, 16> ipv6 = {}; // network order
    quint32 scopeId = 0;              // the interface of a link-local IPv6 address, else 0

    IpAddress() = default;
    // An IPv4 address in host byte order; implicit, as most of the probe speaks IPv4.
    IpAddress(quint32 ipv4Address) : ipv4(ipv4Address) {}
    static IpAddress Ipv6(const std::array<quint8, 16>& bytes, quint32 scope = 0);
    // The address of a 16-byte IPv6 field, e.g. inside a packet (no scope).
    static IpAddress Ipv6At(const quint8* bytes);

    // 0.0.0.0 or ::, which the kernel turns into a local address.
    bool IsUnspecified() const;
    // ::ffff:a.b.c.d, an IPv4 address in IPv6 form; MappedIpv4 gives a.b.c.d (host order).
    bool IsIpv4Mapped() const;
    quint32 MappedIpv4() const;

    // Equal addresses of the same family; the scope counts only where both name one.
    friend bool operator==(const IpAddress& a, const IpAddress& b);
};

// A typed IPv6 address: "2001:db8::1", "[2001:db8::1]", "fe80::1%lo" or "fe80::1%2" (a zone
// by interface name or number). Nothing for any other text, IPv4 dotted quads included.
// An interface name that does not exist gives nothing.
std::optional<IpAddress> ParseIpv6Text(QStringView text);

// True when the text is an IPv6 address as ParseIpv6Text reads it, its zone not looked up.
bool LooksLikeIpv6Address(QStringView text);

// The usual IPv6 text (RFC 5952: lower case, the longest run of zeros as "::"), with
// "%zone" for a scoped address (the interface's name where it has one).
QString FormatIpv6(const IpAddress& address);
