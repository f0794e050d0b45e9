// Test support: a NameLookup that answers from a table and records the names it was asked.
#pragma once

#include "probe/NameLookup.h"

#include <QHash>

class FakeNameLookup : public NameLookup {
public:
    QList<quint32> LookupIpv4(const QByteArray& host) override {
        asked.append(host);
        return table.value(host);
    }

    QList<IpAddress> LookupIpv6(const QByteArray& host) override {
        askedIpv6.append(host);
        return table6.value(host);
    }

    QHash<QByteArray, QList<quint32>> table;    // host -> addresses (host byte order)
    QHash<QByteArray, QList<IpAddress>> table6; // host -> IPv6 addresses
    QList<QByteArray> askedIpv6;
    QList<QByteArray> asked;
};
