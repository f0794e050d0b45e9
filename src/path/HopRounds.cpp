/*
 * Tracks the rounds in flight as a deque of Rounds, each a vector of per-hop Requests with a
 * planned send time, a sent time and a done flag. The caller opens a round, loops over NextDue and
 * Sent to send its requests, passes answers to Take, calls Expire, and collects results with
 * TakeFinished. Take and Learn keep distance_, which sizes the rounds that Open plans next.
 */
#include "HopRounds.h"

#include "probe/IpStatus.h"

#include <algorithm>

namespace {
constexpr int kHopBits = 5; // hops 1..30 fit, 31 stays unused
constexpr int kHopMask = (1 << kHopBits) - 1;
constexpr int kRoundNumbers = 1 << (16 - kHopBits);
} // namespace

quint16 HopSequence(int roundNumber, int hop) {
    // Example: round 2049, hop 3 gives ((2049 % 2048) << 5) | 3 = 35; HopOfSequence(35) is 3 and
    // RoundOfSequence(35) is 1.
    return quint16(((roundNumber % kRoundNumbers) << kHopBits) | (hop & kHopMask));
}

int HopOfSequence(quint16 sequence) {
    return sequence & kHopMask;
}

int RoundOfSequence(quint16 sequence) {
    return sequence >> kHopBits;
}

std::optional<HopOutcome> OutcomeOf(const EchoAnswer& answer, const IpAddress& target) {
    if (answer.kind == IcmpMatchKind::Reply) {
        if (answer.from && *answer.from == target)
            return HopOutcome::Reached;
        return std::nullopt;
    }
    // Kinds other than a reply or an error, and a source quench, say nothing about this hop, so
    // the answer is not taken.
    if (answer.kind != IcmpMatchKind::Error || answer.status == kStatusSourceQuench)
        return std::nullopt;
    if (answer.status == kStatusTtlExpiredTransit)
        return HopOutcome::TimeExceeded;
    return HopOutcome::Unreachable; // unreachable, too big, parameter problem: the way ends here
}

HopRounds::HopRounds(qint64 intervalNs, qint64 deadlineNs)
    : intervalNs_(std::max<qint64>(intervalNs, 1)), deadlineNs_(deadlineNs) {}

void HopRounds::Open(int roundNumber, qint64 nowNs, qint64 wallMs, const QString& host,
                     const IpAddress& target) {
    Round round;
    round.number = roundNumber;
    round.result.startedAtMs = wallMs;
    round.result.host = host;
    round.result.target = target;
    // Without a known distance the round plans every hop up to kMaxHops; Take may later extend a
    // round that planned fewer.
    round.plannedHops = distance_.value_or(kMaxHops);
    // Example: intervalNs of 1 s and 10 planned hops give 100 ms spacing, with hop 1 at nowNs and
    // hop 10 at nowNs + 900 ms.
    const qint64 spacingNs = intervalNs_ / round.plannedHops;
    for (int hop = 1; hop <= round.plannedHops; ++hop) {
        Request request;
        request.probe.hop = hop;
        request.sendAtNs = nowNs + (hop - 1) * spacingNs;
        round.requests.push_back(request);
    }
    rounds_.push_back(std::move(round));
}

HopRounds::Round* HopRounds::RoundOf(int roundNumber) {
    for (Round& round : rounds_) {
        // A sequence carries only the round number modulo 2048, so the first open round with that
        // remainder, in opening order, matches.
        if (round.number % kRoundNumbers == roundNumber)
            return &round;
    }
    return nullptr;
}

std::optional<HopRounds::Due> HopRounds::NextDue() const {
    std::optional<Due> earliest;
    for (const Round& round : rounds_) {
        const int lastHop = round.endHop.value_or(int(round.requests.size()));
        for (int i = 0; i < lastHop; ++i) {
            const Request& request = round.requests[std::size_t(i)];
            if (request.sentAtNs >= 0 || request.done)
                continue;
            if (!earliest || request.sendAtNs < earliest->atNs) {
                earliest = Due{round.number, request.probe.hop,
                               HopSequence(round.number, request.probe.hop), request.sendAtNs,
                               round.result.target};
            }
            break; // a round's requests go out in the order of their hops
        }
    }
    return earliest;
}

void HopRounds::Sent(const Due& due, qint64 nowNs, qint64 wallMs, bool sendOk) {
    Round* round = RoundOf(due.roundNumber % kRoundNumbers);
    if (round == nullptr || due.hop < 1 || due.hop > int(round->requests.size()))
        return;
    Request& request = round->requests[std::size_t(due.hop - 1)];
    request.sentAtNs = nowNs;
    request.probe.sentAtMs = wallMs;
    if (!sendOk) {
        // The hops after it would fail alike (no route, a filter, no buffers): the round ends.
        request.probe.outcome = HopOutcome::SendFailed;
        request.done = true;
        // endHop keeps the lowest ending hop, so a later end at a farther hop never moves it
        // outward.
        round->endHop = std::min(round->endHop.value_or(due.hop), due.hop);
    }
}

bool HopRounds::Take(const EchoAnswer& answer, std::optional<quint16> identifier, qint64 nowNs) {
    if (identifier && answer.identifier != *identifier)
        return false;
    Round* round = RoundOf(RoundOfSequence(answer.sequence));
    const int hop = HopOfSequence(answer.sequence);
    if (round == nullptr || hop < 1 || hop > int(round->requests.size()))
        return false;
    // An answer that names its destination must name this round's target, so one about a request
    // to another host is dropped.
    if (answer.destination && !(*answer.destination == round->result.target))
        return false;
    Request& request = round->requests[std::size_t(hop - 1)];
    if (request.sentAtNs < 0 || request.done)
        return false; // not sent by us (yet), or answered / given up already
    const std::optional<HopOutcome> outcome = OutcomeOf(answer, round->result.target);
    if (!outcome)
        return false;
    request.done = true;
    request.probe.outcome = *outcome;
    request.probe.from = answer.from;
    // Example: sent at 5,000,000 ns and read at 17,500,000 ns gives 12,500 µs.
    request.probe.roundTripUs = (nowNs - request.sentAtNs) / 1000;
    // These two end the way at this hop; the only other outcome OutcomeOf gives, time-exceeded,
    // may extend the round instead.
    if (*outcome == HopOutcome::Reached || *outcome == HopOutcome::Unreachable) {
        round->endHop = std::min(round->endHop.value_or(hop), hop);
        // Learnt at once: the next round may open before this one is whole.
        distance_ = round->endHop;
        missesAtDistance_ = 0;
    } else if (hop == int(round->requests.size()) && hop < kMaxHops && !round->endHop) {
        // A router answers where the host used to be: the way got longer.
        Extend(*round, nowNs);
    }
    return true;
}

void HopRounds::Extend(Round& round, qint64 nowNs) {
    const qint64 spacingNs = intervalNs_ / kMaxHops;
    for (int hop = int(round.requests.size()) + 1; hop <= kMaxHops; ++hop) {
        Request request;
        request.probe.hop = hop;
        request.sendAtNs = nowNs + (hop - int(round.requests.size()) - 1) * spacingNs;
        round.requests.push_back(request);
    }
}

int HopRounds::Expire(qint64 nowNs) {
    int expired = 0;
    for (Round& round : rounds_) {
        for (Request& request : round.requests) {
            // Example: with a 1 s deadline, a request sent at 2 s expires at any nowNs from 3 s
            // on.
            if (request.sentAtNs >= 0 && !request.done && request.sentAtNs + deadlineNs_ <= nowNs) {
                request.done = true;
                request.probe.outcome = HopOutcome::NoAnswer;
                ++expired;
            }
        }
    }
    return expired;
}

std::optional<qint64> HopRounds::NextWakeNs() const {
    std::optional<qint64> earliest;
    const auto consider = [&earliest](qint64 atNs) {
        if (!earliest || atNs < *earliest)
            earliest = atNs;
    };
    if (const std::optional<Due> due = NextDue())
        consider(due->atNs);
    for (const Round& round : rounds_) {
        for (const Request& request : round.requests) {
            if (request.sentAtNs >= 0 && !request.done)
                consider(request.sentAtNs + deadlineNs_);
        }
    }
    return earliest;
}

bool HopRounds::IsWhole(const Round& round) const {
    // Only hops up to endHop must be done; later requests still in flight do not hold the round
    // back.
    const int lastHop = round.endHop.value_or(int(round.requests.size()));
    for (int i = 0; i < lastHop; ++i) {
        if (!round.requests[std::size_t(i)].done)
            return false;
    }
    return true;
}

void HopRounds::Learn(const Round& round) {
    // A round with no endHop counts as a miss while a distance is known; kForgetDistanceAfter
    // misses with no reset in Take clear it.
    if (!round.endHop && distance_ && ++missesAtDistance_ >= kForgetDistanceAfter) {
        distance_.reset();
        missesAtDistance_ = 0;
    }
}

std::vector<PathRound> HopRounds::TakeFinished() {
    std::vector<PathRound> finished;
    // Stops at the first unfinished round, so results leave in opening order even when a later
    // round is already whole.
    while (!rounds_.empty() && IsWhole(rounds_.front())) {
        Round& round = rounds_.front();
        const int lastHop = round.endHop.value_or(int(round.requests.size()));
        for (int i = 0; i < lastHop; ++i)
            round.result.hops.push_back(round.requests[std::size_t(i)].probe);
        Learn(round);
        finished.push_back(std::move(round.result));
        rounds_.pop_front();
    }
    return finished;
}
