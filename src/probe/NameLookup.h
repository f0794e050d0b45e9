// The platform's host-name lookup, as the probe's ResolveHost calls it.
// GetAddrInfoLookup is the real one; tests may use a fake.
#pragma once

#include "IpAddress.h"
#include <QByteArray>
#include <QList>

#include <QtGlobal>

class NameLookup {
public:
    virtual ~NameLookup() = default;
    // The host's IPv4 addresses in the lookup's order (host byte order); empty when the
    // lookup fails. The name is handed over unchanged, up to its first NUL byte.
    virtual QList<quint32> LookupIpv4(const QByteArray& host) = 0;
    // The host's IPv6 addresses in the lookup's order, a link-local one with its interface;
    // empty when the lookup fails or the host has none. Asked only for a name without IPv4.
    virtual QList<IpAddress> LookupIpv6(const QByteArray& host) = 0;
};
