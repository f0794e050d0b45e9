// The path's figures: the tracer's rounds (or the rows of a path day file) in, a PathSnapshot
// out — per hop over the last hour its counts, round trips, jitter and timeline, the route
// changes and the routes that held before. Plain computation on one thread; it has no clock of
// its own: the newest round's time is "now", and what lies more than the span before it is
// dropped.
#pragma once

#include "HopAddresses.h"
#include "HopProbe.h"
#include "PathEvidence.h"
#include "PathSnapshot.h"
#include "VerdictHold.h"

#include <QString>
#include <QtGlobal>
#include <deque>
#include <optional>
#include <vector>

inline constexpr qint64 kPathSpanMs = 60LL * 60 * 1000; // the last hour
// The verdict weighs the rounds of the last two minutes, and at least the latest 30 rounds: it
// follows the line, while the table and the picture keep the hour.
inline constexpr qint64 kVerdictSpanMs = 2LL * 60 * 1000;
inline constexpr int kMinVerdictRounds = 30;

// The text a hop without an answering address shows, in the window and in the day file.
inline constexpr char kNoAddressText[] = "???";

// Whether someone answered the request (a router on the way, the host, or one that said the
// host cannot be reached); a request without answer is lost.
bool HopAnswered(const HopProbe& probe);

// The text form of an address: dotted quad or RFC 5952 IPv6.
QString PathAddressText(const IpAddress& address);

// One hop of a recorded row: requests sent, how many went unanswered, and the answered ones'
// least, median and largest round trip (meaningful when sent > lost).
struct RecordedHop {
    int hop = 0;
    QString address; // kNoAddressText when none answered
    int sent = 0;
    int lost = 0;
    double minMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

class PathFigures {
public:
    // How the verdict is made: round by round over the recent rounds, held until the evidence
    // clearly changes (the live path); or once over the whole span (a recorded day).
    enum class Judging { Live, WholeSpan };

    explicit PathFigures(qint64 spanMs = kPathSpanMs, Judging judging = Judging::Live);

    // Forgets everything: a new host (or a new day's reading).
    void Reset(const QString& host);
    // One round of the tracer, newer than every round before.
    void AddRound(const PathRound& round);
    // One recorded row per hop of one minute (or one round), hop 1 first, newer than before.
    // A recorded row counts its requests but has no single round trips: it adds one timeline
    // sample, and no jitter (the file keeps no successive round trips).
    void AddRecorded(qint64 atMs, const std::vector<RecordedHop>& hops);

    bool IsEmpty() const { return rounds_.empty(); }
    // What the verdict weighed after the latest round.
    PathEvidence Evidence() const;
    // The host's hop: the least hop at which it answered in the latest rounds that reached it
    // within the span (0: it did not answer in the span).
    int HostHop() const;
    // The figures now; without timelines when they are not wanted (they are by far the largest
    // part: one sample per request of the hour).
    PathSnapshot Snapshot(bool withTimelines = true) const;

private:
    // One request (single) or one recorded row at one hop.
    struct Entry {
        qint64 atMs = 0;
        QString address; // empty: no answer
        int sent = 0;
        int lost = 0;
        double minMs = 0;
        double medianMs = 0;
        double maxMs = 0;
        double sumMs = 0; // of the answered requests (a recorded row: its median times answered)
        bool single = false;
    };
    struct Hop {
        std::deque<Entry> entries;
        std::optional<IpAddress> latest; // from the tracer; rows know only the text
        QString latestText;
        HopAddresses addresses; // the addresses that hold, and route changes
        // The direct echoes to the hop's own address: when each went out, and whether it came
        // back.
        std::deque<std::pair<qint64, bool>> direct;
        // The sums over the span, kept as entries come and go (the verdict asks every round).
        int spanSent = 0;
        int spanLost = 0;
        int directLost = 0;
    };
    struct RoundInfo {
        qint64 atMs = 0;
        int reachedHop = 0;      // 0: the host did not answer in this round
        int lastAnsweredHop = 0; // 0: nobody answered
        int probedHops = 0;
    };

    void Add(int hop, Entry entry, std::vector<RouteChange>& confirmed);
    void EndRound(const RoundInfo& info, const std::vector<RouteChange>& confirmed);
    void Prune(qint64 newestMs);
    Hop& HopAt(int hop);
    int MissRun() const;
    QString VerdictText() const;
    bool ReachesHost() const;
    HopRow RowOf(int hop, const Hop& h) const;

    qint64 spanMs_;
    Judging judging_;
    QString host_;
    QString targetText_;
    std::vector<Hop> hops_; // index hop - 1
    std::deque<RoundInfo> rounds_;
    std::vector<RouteChange> changes_;
    std::vector<KnownRoute> routes_;
    VerdictHold verdict_;
};
