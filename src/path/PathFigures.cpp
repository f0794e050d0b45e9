#include "PathFigures.h"

#include "PathVerdict.h"
#include "probe/Ipv4Text.h"
#include "quality/JitterTally.h"

#include <algorithm>
#include <cmath>

namespace {

// The host's hop is the least hop at which it answered in this many of the latest rounds that
// reached it: a round whose request to the host's hop went unanswered goes on to the next hop
// limit and reaches the host there, which says nothing about the route's length.
constexpr int kRoundsForHostHop = 10;
// The host counts as reached when it answered in one of this many latest rounds.
constexpr int kRoundsForReach = 5;
// What the snapshot keeps of the past beyond the span: the latest route changes and routes.
constexpr size_t kMaxChanges = 100;
constexpr size_t kMaxRoutes = 20;

std::optional<IpAddress> AddressOfText(const QString& text) {
    if (const auto v4 = ParseDottedQuad(text))
        return IpAddress(*v4);
    return ParseIpv6Text(text);
}

} // namespace

bool HopAnswered(const HopProbe& probe) {
    return probe.from.has_value() &&
           (probe.outcome == HopOutcome::TimeExceeded || probe.outcome == HopOutcome::Reached ||
            probe.outcome == HopOutcome::Unreachable);
}

QString PathAddressText(const IpAddress& address) {
    return address.isIpv6 ? FormatIpv6(address) : FormatDottedQuad(address.ipv4);
}

PathFigures::PathFigures(qint64 spanMs, Judging judging) : spanMs_(spanMs), judging_(judging) {}

void PathFigures::Reset(const QString& host) {
    host_ = host;
    targetText_.clear();
    hops_.clear();
    rounds_.clear();
    changes_.clear();
    routes_.clear();
    verdict_.Reset();
}

PathFigures::Hop& PathFigures::HopAt(int hop) {
    if (int(hops_.size()) < hop)
        hops_.resize(size_t(hop));
    return hops_[size_t(hop - 1)];
}

void PathFigures::AddRound(const PathRound& round) {
    targetText_ = PathAddressText(round.target);
    RoundInfo info;
    info.atMs = round.startedAtMs;
    std::vector<RouteChange> confirmed;
    for (const HopProbe& probe : round.hops) {
        if (probe.hop < 1 || probe.hop > kMaxHops ||
            (info.reachedHop && probe.hop > info.reachedHop))
            continue;
        Entry entry;
        entry.atMs = probe.sentAtMs > 0 ? probe.sentAtMs : round.startedAtMs;
        entry.sent = 1;
        entry.single = true;
        if (HopAnswered(probe)) {
            entry.address = PathAddressText(*probe.from);
            entry.minMs = entry.medianMs = entry.maxMs = entry.sumMs = probe.roundTripUs / 1000.0;
            info.lastAnsweredHop = std::max(info.lastAnsweredHop, probe.hop);
            if (probe.outcome == HopOutcome::Reached && !info.reachedHop)
                info.reachedHop = probe.hop;
        } else {
            entry.lost = 1; // no answer, or the request could not even be sent
        }
        info.probedHops = std::max(info.probedHops, probe.hop);
        Add(probe.hop, std::move(entry), confirmed);
    }
    for (const DirectEcho& echo : round.direct) {
        if (echo.hop < 1 || echo.hop > kMaxHops)
            continue;
        Hop& h = HopAt(echo.hop);
        h.direct.emplace_back(echo.sentAtMs > 0 ? echo.sentAtMs : round.startedAtMs, echo.answered);
        h.directLost += echo.answered ? 0 : 1;
    }
    EndRound(info, confirmed);
}

void PathFigures::AddRecorded(qint64 atMs, const std::vector<RecordedHop>& hops) {
    RoundInfo info;
    info.atMs = atMs;
    std::vector<RouteChange> confirmed;
    QString lastAddress;
    for (const RecordedHop& row : hops) {
        if (row.hop < 1 || row.hop > kMaxHops || row.sent <= 0 || row.lost > row.sent)
            continue;
        Entry entry;
        entry.atMs = atMs;
        entry.sent = row.sent;
        entry.lost = row.lost;
        const int answered = row.sent - row.lost;
        if (answered > 0 && row.address != QLatin1String(kNoAddressText)) {
            entry.address = row.address;
            entry.minMs = row.minMs;
            entry.medianMs = row.medianMs;
            entry.maxMs = row.maxMs;
            entry.sumMs = row.medianMs * answered;
            info.lastAnsweredHop = std::max(info.lastAnsweredHop, row.hop);
        }
        if (row.hop >= info.probedHops) {
            info.probedHops = row.hop;
            lastAddress = entry.address;
        }
        Add(row.hop, std::move(entry), confirmed);
    }
    // Several addresses at one hop in one minute take turns there: one hop, no route change.
    for (size_t i = 0; i < hops.size(); ++i) {
        QStringList together;
        for (size_t j = i; j < hops.size() && hops[j].hop == hops[i].hop; ++j)
            if (hops[j].sent > hops[j].lost && hops[j].address != QLatin1String(kNoAddressText))
                together << hops[j].address;
        if (together.size() > 1 && hops[i].hop >= 1 && hops[i].hop <= kMaxHops)
            HopAt(hops[i].hop).addresses.Together(together);
    }
    // The rows do not say who answered: the rounds stop at the host, so a minute whose last
    // hop answered reached it (a route that ends in an "unreachable" router reads the same).
    if (!lastAddress.isEmpty() && info.lastAnsweredHop == info.probedHops) {
        info.reachedHop = info.probedHops;
        targetText_ = lastAddress;
    }
    EndRound(info, confirmed);
}

void PathFigures::Add(int hop, Entry entry, std::vector<RouteChange>& confirmed) {
    Hop& h = HopAt(hop);
    if (!entry.address.isEmpty()) {
        if (entry.address == h.latestText)
            entry.address = h.latestText; // one shared text for the hop's entries
        h.latestText = entry.address;
        if (const auto change = h.addresses.Take(entry.address, entry.atMs))
            confirmed.push_back({change->atMs, hop, change->from, change->to});
    }
    h.spanSent += entry.sent;
    h.spanLost += entry.lost;
    h.entries.push_back(std::move(entry));
}

void PathFigures::EndRound(const RoundInfo& info, const std::vector<RouteChange>& confirmed) {
    rounds_.push_back(info);
    if (routes_.empty())
        routes_.push_back({info.atMs, info.atMs, {}});
    if (!confirmed.empty()) {
        qint64 since = info.atMs;
        for (const RouteChange& change : confirmed) {
            since = std::min(since, change.atMs);
            changes_.push_back(change);
        }
        routes_.back().untilMs = since;
        routes_.push_back({since, info.atMs, routes_.back().addresses});
    }
    // The route as it stands: each hop's addresses that hold, up to the host. A round that did
    // not reach the host leaves it as it was (a route is kept as it was while it lasted), unless
    // nothing is known of it yet.
    const int length = info.reachedHop                    ? info.reachedHop
                       : routes_.back().addresses.empty() ? info.lastAnsweredHop
                                                          : 0;
    if (length > 0) {
        std::vector<QString> addresses;
        for (int hop = 1; hop <= length; ++hop) {
            const QString held = hops_[size_t(hop - 1)].addresses.HeldText();
            addresses.push_back(held.isEmpty() ? QString::fromLatin1(kNoAddressText) : held);
        }
        routes_.back().addresses = std::move(addresses);
    }
    routes_.back().untilMs = info.atMs;
    if (changes_.size() > kMaxChanges)
        changes_.erase(changes_.begin(), changes_.end() - qsizetype(kMaxChanges));
    if (routes_.size() > kMaxRoutes)
        routes_.erase(routes_.begin(), routes_.end() - qsizetype(kMaxRoutes));
    Prune(info.atMs);
    if (judging_ == Judging::Live)
        verdict_.Offer(JudgePath(Evidence(), verdict_.Stated()), info.atMs);
}

void PathFigures::Prune(qint64 newestMs) {
    const qint64 cutoff = newestMs - spanMs_;
    while (!rounds_.empty() && rounds_.front().atMs < cutoff)
        rounds_.pop_front();
    for (Hop& h : hops_) {
        while (!h.entries.empty() && h.entries.front().atMs < cutoff) {
            h.spanSent -= h.entries.front().sent;
            h.spanLost -= h.entries.front().lost;
            h.entries.pop_front();
        }
        while (!h.direct.empty() && h.direct.front().first < cutoff) {
            h.directLost -= h.direct.front().second ? 0 : 1;
            h.direct.pop_front();
        }
    }
}

int PathFigures::HostHop() const {
    int hop = 0;
    int seen = 0;
    for (auto it = rounds_.rbegin(); it != rounds_.rend() && seen < kRoundsForHostHop; ++it) {
        if (it->reachedHop == 0)
            continue;
        ++seen;
        hop = hop == 0 ? it->reachedHop : std::min(hop, it->reachedHop);
    }
    return hop;
}

int PathFigures::MissRun() const {
    int run = 0;
    for (auto it = rounds_.rbegin(); it != rounds_.rend() && it->reachedHop == 0; ++it)
        ++run;
    return run;
}

QString PathFigures::VerdictText() const {
    if (judging_ == Judging::Live)
        return verdict_.Text();
    const VerdictCandidate once = JudgePath(Evidence(), nullptr);
    return once.certain ? once.text : QString::fromLatin1(kTooFewText);
}

PathEvidence PathFigures::Evidence() const {
    PathEvidence e;
    if (rounds_.empty())
        return e;
    e.rounds = int(rounds_.size());
    e.atMs = rounds_.back().atMs;
    qint64 from = e.atMs - (judging_ == Judging::Live ? kVerdictSpanMs : spanMs_);
    if (rounds_.size() >= size_t(kMinVerdictRounds))
        from = std::min(from, rounds_[rounds_.size() - size_t(kMinVerdictRounds)].atMs);
    else
        from = std::min(from, rounds_.front().atMs);
    e.backSinceMs = verdict_.BackSinceMs();
    from = std::max(from, e.backSinceMs);
    e.fromMs = from;
    e.hostHop = HostHop();
    e.missRun = MissRun();
    // Who answers during the run, leaving out its first round (the break may have come while it
    // was under way) unless it is the only one; the latest ten rounds at most.
    qint64 runStartMs = e.atMs + 1;
    if (e.missRun > 0) {
        const int looked = std::min(e.missRun > 1 ? e.missRun - 1 : 1, 10);
        for (int i = 0; i < looked; ++i)
            e.lastAnsweringNow = std::max(e.lastAnsweringNow,
                                          rounds_[rounds_.size() - 1 - size_t(i)].lastAnsweredHop);
        runStartMs = rounds_[rounds_.size() - size_t(e.missRun)].atMs;
        if (e.lastAnsweringNow > 0)
            e.lastAnsweringAddress = hops_[size_t(e.lastAnsweringNow - 1)].latestText;
    }
    int answeredHops = 0;
    for (const RoundInfo& info : rounds_)
        answeredHops = std::max(answeredHops, info.lastAnsweredHop);
    const int last = std::min(int(hops_.size()), e.hostHop > 0 ? e.hostHop : answeredHops);
    for (int hop = 1; hop <= last; ++hop) {
        const Hop& h = hops_[size_t(hop - 1)];
        HopEvidence he;
        he.hop = hop;
        he.spanSent = h.spanSent;
        he.spanLost = h.spanLost;
        he.directSent = int(h.direct.size());
        he.directLost = h.directLost;
        for (auto it = h.entries.rbegin(); it != h.entries.rend() && it->atMs >= from; ++it) {
            he.sent += it->sent;
            he.lost += it->lost;
            if (it->lost > 0 && he.lastLostMs == 0)
                he.lastLostMs = it->atMs;
            if (he.address.isEmpty() && !it->address.isEmpty())
                he.address = it->address;
            if (hop == e.hostHop && it->atMs < runStartMs) {
                e.hostSentBefore += it->sent;
                e.hostLostBefore += it->lost;
            }
        }
        // A hop whose routers take turns is named by all of them, so the sentence does not
        // change with each answer.
        if (h.addresses.Held().size() > 1 && h.addresses.Held().contains(he.address))
            he.address = h.addresses.HeldText();
        e.hops.push_back(std::move(he));
    }
    return e;
}

bool PathFigures::ReachesHost() const {
    int seen = 0;
    for (auto it = rounds_.rbegin(); it != rounds_.rend() && seen < kRoundsForReach; ++it, ++seen)
        if (it->reachedHop > 0)
            return true;
    return false;
}

HopRow PathFigures::RowOf(int hop, const Hop& h) const {
    HopRow row;
    row.hop = hop;
    row.directSent = int(h.direct.size());
    row.directLost = h.directLost;
    JitterTally jitter; // in microseconds here: the hops near the user answer within a millisecond
    std::optional<qint32> previousUs;
    double sumMs = 0;
    double best = 0;
    double worst = 0;
    const Entry* latest = nullptr; // the latest answered entry
    for (const Entry& e : h.entries) {
        row.sent += e.sent;
        row.lost += e.lost;
        const bool answered = e.sent > e.lost;
        if (answered) {
            best = latest ? std::min(best, e.minMs) : e.minMs;
            worst = latest ? std::max(worst, e.maxMs) : e.maxMs;
            sumMs += e.sumMs;
            latest = &e;
        }
        // Successive round trips only: a lost request or a recorded row breaks the pair.
        if (e.single && answered) {
            const auto us = qint32(std::lround(std::min(e.medianMs, 1.0e6) * 1000.0));
            if (previousUs)
                jitter.AddPair(*previousUs, us);
            previousUs = us;
        } else {
            previousUs.reset();
        }
    }
    const int answered = row.sent - row.lost;
    if (answered <= 0) {
        // Never answered in the span: a router that keeps quiet, shown but not counted as loss.
        row.silent = true;
        row.lost = 0;
        row.addressText = QString::fromLatin1(kNoAddressText);
        return row;
    }
    row.addressText = latest->address;
    row.lastMs = latest->medianMs;
    row.bestMs = best;
    row.worstMs = worst;
    row.address = AddressOfText(row.addressText);
    row.lossPercent = row.sent > 0 ? 100.0 * row.lost / row.sent : 0.0;
    row.meanMs = sumMs / answered;
    if (jitter.HasPairs())
        row.jitterMs = jitter.JitterMs() / 1000.0;
    return row;
}

PathSnapshot PathFigures::Snapshot(bool withTimelines) const {
    PathSnapshot s;
    s.host = host_;
    s.targetText = targetText_;
    if (!rounds_.empty()) {
        s.fromMs = rounds_.front().atMs;
        s.untilMs = rounds_.back().atMs;
        s.rounds = int(rounds_.size());
        s.reachesHost = ReachesHost();
        const int hostHop = HostHop();
        int last = 0;
        if (hostHop > 0) {
            // A request beyond the host's hop only reaches the host again; while the host is
            // silent its row stays, and no hop behind it is made up.
            last = hostHop;
        } else {
            // Up to where the latest rounds found answers, and the first hop that kept quiet.
            int answered = 0;
            int probed = 0;
            int seen = 0;
            for (auto it = rounds_.rbegin(); it != rounds_.rend() && seen < kRoundsForReach;
                 ++it, ++seen)
                answered = std::max(answered, it->lastAnsweredHop);
            for (const RoundInfo& info : rounds_)
                probed = std::max(probed, info.probedHops);
            last = std::min(probed, answered + 1);
        }
        static const Hop kNothing;
        for (int hop = 1; hop <= last; ++hop) {
            const Hop& h = hop <= int(hops_.size()) ? hops_[size_t(hop - 1)] : kNothing;
            s.rows.push_back(RowOf(hop, h));
            if (hop == hostHop) {
                s.rows.back().host = true;
                s.rows.back().quietNow = !s.reachesHost;
            }
            if (!withTimelines)
                continue;
            HopTimeline timeline;
            timeline.hop = hop;
            timeline.samples.reserve(h.entries.size());
            for (const Entry& e : h.entries)
                timeline.samples.push_back(
                    {e.atMs, e.sent > e.lost ? std::optional<double>(e.medianMs) : std::nullopt,
                     e.sent > e.lost && e.lost > 0 ? double(e.lost) / e.sent : 0.0});
            s.timelines.push_back(std::move(timeline));
        }
    }
    s.changes = changes_;
    s.routes = routes_;
    s.verdict =
        rounds_.empty() ? QStringLiteral("Die Strecke ist noch nicht gemessen") : VerdictText();
    return s;
}
