// Test support for the path: rounds made from a short script, and a tracer that hands out the
// rounds a test gives it, as the system's tracer would hand out what it measured.
#pragma once

#include "path/HopProbe.h"
#include "path/PathTracer.h"
#include "probe/IpAddress.h"
#include "probe/Ipv4Text.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// An address from its text ("10.99.1.1" or "2001:db8::1").
inline IpAddress Address(const QString& text) {
    if (const auto v4 = ParseDottedQuad(text))
        return IpAddress(*v4);
    return ParseIpv6Text(text).value_or(IpAddress());
}

inline constexpr qint64 kFirstRoundMs = 1'000'000'000'000; // 2001-09-09, any fixed moment

// How the hops of the scripted path behave: each hop's address, and for each hop every how
// many rounds it loses a request (0: never; -1: never answers at all). The last address is
// the host; with reaches false the host never answers and the round goes on to maxHops.
struct PathScript {
    QStringList addresses;
    QList<int> lossEvery;
    bool reaches = true;
    int maxHops = 8;
    qint64 intervalMs = 1000;
};

// Round n (0 first) of the script: hop h answers after h ms plus a tenth of a ms per round
// modulo 3 (so that jitter is there), loses when n % lossEvery == 0 (counted from round 1).
inline PathRound ScriptedRound(const PathScript& script, int n, const QString& host = "ziel") {
    PathRound round;
    round.host = host;
    round.target = Address(script.addresses.last());
    round.startedAtMs = kFirstRoundMs + n * script.intervalMs;
    const int hops = script.reaches ? int(script.addresses.size()) : script.maxHops;
    for (int hop = 1; hop <= hops; ++hop) {
        HopProbe probe;
        probe.hop = hop;
        probe.sentAtMs = round.startedAtMs + (hop - 1) * 10;
        const int index = hop - 1;
        const int every = index < script.lossEvery.size() ? script.lossEvery[index] : -1;
        const bool isHost = script.reaches && hop == int(script.addresses.size());
        const bool known = index < script.addresses.size() && (!isHost || script.reaches);
        const bool lost = !known || every < 0 || (every > 0 && (n + 1) % every == 0) ||
                          (!script.reaches && hop == int(script.addresses.size()));
        if (!lost) {
            probe.outcome = isHost ? HopOutcome::Reached : HopOutcome::TimeExceeded;
            probe.from = Address(script.addresses[index]);
            probe.roundTripUs = hop * 1000 + (n % 3) * 100;
        }
        round.hops.push_back(probe);
    }
    return round;
}

inline std::vector<PathRound> ScriptedRounds(const PathScript& script, int count) {
    std::vector<PathRound> rounds;
    for (int n = 0; n < count; ++n)
        rounds.push_back(ScriptedRound(script, n));
    return rounds;
}

// A tracer whose rounds the test hands out (Emit) while it runs; remembers how it was started.
class ScriptedTracer final : public PathTracer {
public:
    struct Log {
        QStringList starts; // "host/interval" per Start
        int stops = 0;
    };
    explicit ScriptedTracer(std::shared_ptr<Log> log = std::make_shared<Log>()) : log_(log) {}
    void Start(const QString& host, int intervalMs) override {
        log_->starts << QStringLiteral("%1/%2").arg(host).arg(intervalMs);
        running_ = true;
    }
    void Stop() override {
        ++log_->stops;
        running_ = false;
    }
    bool IsRunning() const override { return running_; }
    void Emit(const PathRound& round) { emit RoundFinished(round); }
    void Fail(const QString& host, const QString& reason) { emit RoundFailed(host, reason); }

private:
    std::shared_ptr<Log> log_;
    bool running_ = false;
};
