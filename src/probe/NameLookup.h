// The platform's host-name lookup, as the probe's ResolveHost calls it.
// GetAddrInfoLookup is the real one; tests may use a fake.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class NameLookup {
public:
    virtual ~NameLookup() = default;
    // The host's IPv4 addresses in the lookup's order (host byte order); empty when the
    // lookup fails. The name is handed over unchanged, up to its first NUL byte.
    virtual QList<quint32> LookupIpv4(const QByteArray& host) = 0;
};
