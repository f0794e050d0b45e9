// Test support: an IcmpEcho that sends nothing, records every call and answers with a set
// result, for tests that must show what the probe hands to the echo (or that it calls none).
#pragma once

#include "probe/IcmpEcho.h"

#include <QList>

class FakeIcmpEcho : public IcmpEcho {
public:
    struct Call {
        IpAddress destination;
        QByteArray payload;
        int timeoutMs;
    };

    EchoResult Echo(const IpAddress& destination, const QByteArray& payload,
                    int timeoutMs) override {
        calls.append({destination, payload, timeoutMs});
        return result;
    }

    EchoResult result; // what every call answers
    QList<Call> calls;
};
