// Name lookup through getaddrinfo, one family per call, afresh for every call: no cache.
// Created by the program's start-up and handed to GenericWinsockModule.
#pragma once

#include "NameLookup.h"

class GetAddrInfoLookup : public NameLookup {
public:
    QList<quint32> LookupIpv4(const QByteArray& host) override;
    QList<IpAddress> LookupIpv6(const QByteArray& host) override;
};
