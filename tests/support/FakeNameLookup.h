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

    QHash<QByteArray, QList<quint32>> table; // host -> addresses (host byte order)
    QList<QByteArray> asked;
};
