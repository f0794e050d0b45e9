// What one round of the path trace found: one echo request per hop limit (1, 2, …), and what
// came back for each. The tracer makes these on its own thread and hands a whole round over;
// everything else (figures, the day file, the window, the metrics) reads them. Plain data.
#pragma once

#include "probe/IpAddress.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

enum class HopOutcome {
    TimeExceeded, // a router on the way answered that the hop limit ran out
    Reached,      // the host itself answered the echo
    Unreachable,  // a router (or the host) said the host cannot be reached from there
    NoAnswer,     // nothing came back before the probe's deadline
    SendFailed,   // the request could not be sent (e.g. no route, refused by a filter)
};

struct HopProbe {
    int hop = 0; // the hop limit the request went out with, 1..kMaxHops
    HopOutcome outcome = HopOutcome::NoAnswer;
    std::optional<IpAddress> from; // who answered (TimeExceeded, Reached, Unreachable)
    qint64 roundTripUs = 0;        // send to answer, when something answered
    qint64 sentAtMs = 0;           // when the request went out (ms since the epoch, UTC)
};

constexpr int kMaxHops = 30;

// An echo request sent straight to a router's own address, a few a minute beside the rounds: a
// router that answers these while leaving time-exceeded unanswered limits its answers, it does
// not lose requests.
struct DirectEcho {
    int hop = 0;
    IpAddress address;
    qint64 sentAtMs = 0; // ms since the epoch, UTC
    bool answered = false;
    qint64 roundTripUs = 0;
};

struct PathRound {
    qint64 startedAtMs = 0; // ms since the epoch, UTC
    QString host;           // the host as the user typed it
    IpAddress target;       // the address the round traced to
    // Hop 1 up to the last hop probed, in order, one entry per hop. The round stops at the
    // first hop that the host itself answered (or that said the host is unreachable); a
    // round that never reached the host ends at kMaxHops or where the tracer gave up.
    std::vector<HopProbe> hops;
    // The direct echoes that ended since the round before (answered or past their deadline).
    std::vector<DirectEcho> direct;
};
