// Test support: a probe for whole-program tests that need the program but no network: every
// lookup fails at once, so nothing is sent and no measurement ever waits.
#pragma once

#include "probe/EchoProbe.h"

struct SilentProbe : EchoProbe {
    bool StartWinsock() override { return true; }
    void StopWinsock() override {}
    QString ResolveHost(const QString&) override { return {}; }
    qint32 SendEcho(const QString&, const QString&, EchoReply&) override { return 11010; }
};
