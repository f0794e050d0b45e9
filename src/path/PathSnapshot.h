// The path as the user sees it at one moment: per hop its figures over the last hour, each
// hop's timeline, the route changes and the verdict. Made by the path figures from the rounds;
// the "Strecke" window, the history window, the web page and the headless status line only
// show it. Plain data, copied across threads by value.
#pragma once

#include "probe/IpAddress.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

struct HopRow {
    int hop = 0;
    std::optional<IpAddress> address; // the hop's latest answering address; none: never answered
    QString addressText;              // "10.99.1.1", "2001:db8::1" or "???" when none answered
    QString name;                     // the reverse name when one was found, else empty
    int sent = 0;
    int lost = 0;                 // requests with no answer at this hop
    double lossPercent = 0;       // lost / sent * 100
    std::optional<double> lastMs; // the latest answer's round trip
    std::optional<double> meanMs;
    std::optional<double> bestMs;
    std::optional<double> worstMs;
    std::optional<double> jitterMs; // mean absolute difference of successive round trips
    bool silent = false;            // never answered in the whole span: shown, not counted as loss
    // Echo requests sent straight to the hop's own address in the span, and of them unanswered
    // (none sent: 0): a hop that answers these while losing time-exceeded limits its answers.
    int directSent = 0;
    int directLost = 0;
    bool host = false;     // the host's own row
    bool quietNow = false; // the host's row while the host does not answer
};

// One request in a hop's timeline: when it went out, and its round trip or nothing (lost).
struct HopSample {
    qint64 atMs = 0;
    std::optional<double> roundTripMs;
    // The share of the sample's requests that were lost (a recorded minute with some answers;
    // a single request is lost whole, without a round trip).
    double lostShare = 0;
};

struct HopTimeline {
    int hop = 0;
    std::vector<HopSample> samples; // oldest first, within [fromMs, untilMs]
};

// A hop's address changed: when, which hop, from what to what.
struct RouteChange {
    qint64 atMs = 0;
    int hop = 0;
    QString fromAddress;
    QString toAddress;
};

// A route as it was for a while: the hops' addresses in order, and the span it held.
struct KnownRoute {
    qint64 fromMs = 0;
    qint64 untilMs = 0;
    std::vector<QString> addresses; // hop 1 first; "???" for a hop that did not answer
};

struct PathSnapshot {
    QString host;
    QString targetText; // the address traced to
    qint64 fromMs = 0;  // the span the figures cover (the last hour, or less since the start)
    qint64 untilMs = 0;
    int rounds = 0;
    std::vector<HopRow> rows;           // hop 1 first
    std::vector<HopTimeline> timelines; // one per row, same order
    std::vector<RouteChange> changes;   // oldest first
    std::vector<KnownRoute> routes;     // the current route last
    QString verdict;                    // one German sentence, e.g. "Verlust ab Hop 3 (…) …"
    bool reachesHost = false;           // the last rounds reached the host
};
