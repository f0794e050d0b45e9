/*
 * Looks up a name through getaddrinfo, limited to one family per call and one entry per address.
 * Each entry holding a whole address of that family is converted: IPv4 to a host-order number,
 * IPv6 to an IpAddress with its scope id. The list is then freed. Results keep getaddrinfo's
 * order, and any failure gives an empty list.
 */
#include "GetAddrInfoLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

QList<quint32> GetAddrInfoLookup::LookupIpv4(const QByteArray& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // No AI_ADDRCONFIG: with only loopback up it would refuse even "127.0.0.1".
    hints.ai_flags = 0;
    // One entry per address instead of one per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // On a non-zero return no list is handed back, so nothing is freed, and the empty list stands
    // for failure.
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return {};
    QList<quint32> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Entries of another family, or too short to hold the whole address, are skipped rather
        // than read.
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr ||
            entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        addresses.append(ntohl(address->sin_addr.s_addr));
    }
    ::freeaddrinfo(found);
    return addresses;
}

QList<IpAddress> GetAddrInfoLookup::LookupIpv6(const QByteArray& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    // No AI_ADDRCONFIG (see above) and no AI_V4MAPPED: only real IPv6 addresses.
    hints.ai_flags = 0;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return {};
    QList<IpAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET6 || entry->ai_addr == nullptr ||
            entry->ai_addrlen < sizeof(sockaddr_in6))
            continue;
        // The address is copied into a local rather than read in place; its scope id is kept, so a
        // link-local result such as fe80::1%lo keeps its interface.
        sockaddr_in6 address{};
        std::memcpy(&address, entry->ai_addr, sizeof address);
        IpAddress ipv6 = IpAddress::Ipv6At(address.sin6_addr.s6_addr);
        ipv6.scopeId = address.sin6_scope_id;
        addresses.append(ipv6);
    }
    ::freeaddrinfo(found);
    return addresses;
}
