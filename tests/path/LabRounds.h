// The answers a lab path gives, round by round, as data for the code that judges live rounds: a
// chain of routers to a host, each link losing requests at random (seeded, so a run is the same
// every time), routers that limit their time-exceeded answers as Linux does (a token bucket),
// routers that never answer, a host that goes down, two routers taken per request at one hop,
// and the states the lab goes through, each from a given round. The rounds come out as the tracer
// hands them over: hop 1 up to the host (the host's known distance; every hop up to 30 while it
// is unknown), one request per hop, spread over the interval.
#pragma once

#include "ScriptedRounds.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <vector>

struct LabHop {
    QStringList addresses;      // one; several: a router pair taken at random per request
    double linkLoss = 0;        // chance a request is lost on its way into this hop
    int limitPerMinute = 0;     // time-exceeded answers at most this often (0: no limit)
    int echoLimitPerMinute = 0; // echo replies to its own address at most this often (0: no limit)
    bool silent = false;        // never sends time-exceeded
};

struct LabState {
    std::vector<LabHop> hops; // the last is the host
    bool hostDown = false;
};

struct LabPhase {
    int from = 0; // the round from which the state holds
    LabState state;
};

struct LabScript {
    std::vector<LabPhase> phases; // by their first round; the first from round 0
    int rounds = 600;
    qint64 intervalMs = 1000;
    quint32 seed = 1;
};

class LabRounds {
public:
    explicit LabRounds(const LabScript& script) : script_(script), random_(script.seed) {}

    const LabState& StateAt(int n) const {
        const LabState* state = &script_.phases.front().state;
        for (const LabPhase& phase : script_.phases)
            if (phase.from <= n)
                state = &phase.state;
        return *state;
    }

    // Round n (0 first); call them in order.
    PathRound Next(const QString& host = QStringLiteral("ziel")) {
        const int n = next_++;
        const LabState& lab = StateAt(n);
        const int hostHop = int(lab.hops.size());
        PathRound round;
        round.host = host;
        round.target = Address(lab.hops.back().addresses.first());
        round.startedAtMs = kFirstRoundMs + n * script_.intervalMs;
        const int planned = distance_ > 0 ? distance_ : kMaxHops;
        const qint64 spacingMs = script_.intervalMs / planned;
        bool reached = false;
        for (int hop = 1; hop <= planned && !reached; ++hop) {
            HopProbe probe;
            probe.hop = hop;
            probe.sentAtMs = round.startedAtMs + (hop - 1) * spacingMs;
            const int at = std::min(hop, hostHop); // beyond the host the request ends there
            if (Arrives(lab, at)) {
                const LabHop& h = lab.hops[size_t(at - 1)];
                const bool isHost = at == hostHop;
                if (isHost && !lab.hostDown) {
                    probe.outcome = HopOutcome::Reached;
                    probe.from = Address(h.addresses.first());
                    reached = true;
                } else if (!isHost && !h.silent && Allowed(at, probe.sentAtMs, h.limitPerMinute)) {
                    probe.outcome = HopOutcome::TimeExceeded;
                    probe.from = Address(h.addresses[int(random_.bounded(h.addresses.size()))]);
                }
                if (probe.from)
                    probe.roundTripUs = at * 1000 + random_.bounded(300);
            }
            round.hops.push_back(probe);
        }
        // Beside the round, direct echoes to the routers: each router four times a minute.
        for (int hop = 1; hop < hostHop; ++hop) {
            const LabHop& h = lab.hops[size_t(hop - 1)];
            if (h.silent || (n + 5 * hop) % 15 != 0)
                continue;
            DirectEcho echo;
            echo.hop = hop;
            echo.address = Address(h.addresses.first());
            echo.sentAtMs = round.startedAtMs + 500;
            echo.answered =
                Arrives(lab, hop) && Allowed(kMaxHops + hop, echo.sentAtMs, h.echoLimitPerMinute);
            round.direct.push_back(echo);
        }
        if (reached) {
            distance_ = int(round.hops.size());
            misses_ = 0;
        } else if (distance_ > 0 && ++misses_ >= 3) {
            distance_ = 0; // the tracer forgets the host's distance after three misses
            misses_ = 0;
        }
        return round;
    }

private:
    bool Arrives(const LabState& lab, int hop) {
        for (int i = 0; i < hop; ++i)
            if (lab.hops[size_t(i)].linkLoss > 0 &&
                random_.generateDouble() < lab.hops[size_t(i)].linkLoss)
                return false;
        return true;
    }

    // A token bucket per hop, two answers deep, refilled at the limit.
    bool Allowed(int hop, qint64 atMs, int perMinute) {
        if (perMinute <= 0)
            return true;
        if (int(buckets_.size()) < hop)
            buckets_.resize(size_t(hop), {2.0, atMs});
        auto& [tokens, lastMs] = buckets_[size_t(hop - 1)];
        tokens = std::min(2.0, tokens + (atMs - lastMs) * perMinute / 60000.0);
        lastMs = atMs;
        if (tokens < 1.0)
            return false;
        tokens -= 1.0;
        return true;
    }

    LabScript script_;
    QRandomGenerator random_;
    int next_ = 0;
    int distance_ = 0;
    int misses_ = 0;
    std::vector<std::pair<double, qint64>> buckets_;
};
