/*
 * Holds IPv4 and IPv6 addresses and converts IPv6 ones to and from text. SplitIpv6Text does all
 * the checking of typed text, so LooksLikeIpv6Address and ParseIpv6Text accept the same strings;
 * ParseIpv6Text then also turns a zone into an interface index. FormatIpv6 writes the reverse
 * form.
 */
#include "IpAddress.h"

#include <algorithm>

#include <arpa/inet.h>
#include <net/if.h>

namespace {
// The text without its brackets and split at "%": address and zone.
struct Ipv6Parts {
    QByteArray address;
    QByteArray zone;
    bool hasZone = false;
};

std::optional<Ipv6Parts> SplitIpv6Text(QStringView text) {
    if (text.size() >= 2 && text.front() == u'[' && text.back() == u']')
        text = text.mid(1, text.size() - 2);
    if (!text.contains(u':'))
        return std::nullopt;
    Ipv6Parts parts;
    const qsizetype percent = text.indexOf(u'%');
    const QStringView address = percent < 0 ? text : text.left(percent);
    // The whole text, zone included, is checked, not just the address part.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return std::nullopt; // blanks, control and non-ASCII characters are no part of it
    }
    parts.address = address.toLatin1();
    if (percent >= 0) {
        parts.zone = text.mid(percent + 1).toLatin1();
        parts.hasZone = true;
        if (parts.zone.isEmpty() || parts.zone.contains('%'))
            return std::nullopt;
    }
    in6_addr bytes{};
    if (::inet_pton(AF_INET6, parts.address.constData(), &bytes) != 1)
        return std::nullopt;
    return parts;
}
} // namespace

IpAddress IpAddress::Ipv6(const std::array<quint8, 16>& bytes, quint32 scope) {
    IpAddress address;
    address.isIpv6 = true;
    address.ipv6 = bytes;
    address.scopeId = scope;
    return address;
}

IpAddress IpAddress::Ipv6At(const quint8* bytes) {
    std::array<quint8, 16> copy{};
    std::copy(bytes, bytes + 16, copy.begin());
    return Ipv6(copy);
}

bool IpAddress::IsUnspecified() const {
    if (!isIpv6)
        return ipv4 == 0;
    return std::all_of(ipv6.begin(), ipv6.end(), [](quint8 b) { return b == 0; });
}

bool IpAddress::IsIpv4Mapped() const {
    return isIpv6 &&
           std::all_of(ipv6.begin(), ipv6.begin() + 10, [](quint8 b) { return b == 0; }) &&
           ipv6[10] == 0xFF && ipv6[11] == 0xFF;
}

quint32 IpAddress::MappedIpv4() const {
    return (quint32(ipv6[12]) << 24) | (quint32(ipv6[13]) << 16) | (quint32(ipv6[14]) << 8) |
           quint32(ipv6[15]);
}

bool operator==(const IpAddress& a, const IpAddress& b) {
    if (a.isIpv6 != b.isIpv6)
        return false;
    if (!a.isIpv6)
        return a.ipv4 == b.ipv4;
    // A scope of 0 matches any scope, so fe80::1 equals fe80::1%2, while fe80::1%2 and fe80::1%3
    // differ.
    return a.ipv6 == b.ipv6 && (a.scopeId == 0 || b.scopeId == 0 || a.scopeId == b.scopeId);
}

bool LooksLikeIpv6Address(QStringView text) {
    return SplitIpv6Text(text).has_value();
}

std::optional<IpAddress> ParseIpv6Text(QStringView text) {
    const std::optional<Ipv6Parts> parts = SplitIpv6Text(text);
    if (!parts)
        return std::nullopt;
    std::array<quint8, 16> bytes{};
    (void)::inet_pton(AF_INET6, parts->address.constData(), bytes.data());
    quint32 scope = 0;
    if (parts->hasZone) {
        bool numeric = false;
        const uint number = parts->zone.toUInt(&numeric, 10);
        // A numeric zone is taken as the index and any other as an interface name; both "%0" and
        // an unknown name end as scope 0 and are refused.
        scope = numeric ? number : ::if_nametoindex(parts->zone.constData());
        if (scope == 0)
            return std::nullopt;
    }
    return IpAddress::Ipv6(bytes, scope);
}

QString FormatIpv6(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, address.ipv6.data(), text, sizeof text) == nullptr)
        return {};
    QString result = QString::fromLatin1(text);
    // An index with no interface of that name is still written, as its number.
    if (address.scopeId != 0) {
        char name[IF_NAMESIZE] = {};
        result += u'%';
        if (::if_indextoname(address.scopeId, name) != nullptr)
            result += QString::fromLatin1(name);
        else
            result += QString::number(address.scopeId);
    }
    return result;
}
