/*
 * Keeps the routers learned from each round by hop and asks them one at a time in rising hop
 * order, wrapping around. NextDue names the next request, Sent schedules the one after it, and
 * Take, Expire and TakeFinished move requests from pending to finished.
 */
#include "DirectEchoes.h"

#include "HopRounds.h"

#include <algorithm>
#include <utility>

namespace {
constexpr qint64 kMinuteNs = 60LL * 1000 * 1000 * 1000;
constexpr int kSequences = 1 << 11;
} // namespace

void DirectEchoes::Learn(const PathRound& round) {
    for (const HopProbe& probe : round.hops) {
        if (probe.outcome == HopOutcome::TimeExceeded && probe.from)
            routers_[probe.hop] = *probe.from;
        // A hop the host answered ends the path: routers at or beyond it are dropped, and the
        // round's later hops are not read.
        if (probe.outcome == HopOutcome::Reached) {
            routers_.erase(routers_.lower_bound(probe.hop), routers_.end());
            break;
        }
    }
}

std::optional<DirectEchoes::Due> DirectEchoes::NextDue() const {
    if (routers_.empty())
        return std::nullopt;
    // The router after the one asked last, or the lowest hop once past the end.
    auto router = routers_.upper_bound(lastHop_);
    if (router == routers_.end())
        router = routers_.begin();
    // The low five bits carry hop 31 and the rest the counter: counter 3 gives (3 << 5) | 31 =
    // 127, and counter 2048 wraps back to 31.
    const quint16 sequence = quint16(((counter_ % kSequences) << 5) | kSequenceHop);
    return Due{router->first, router->second, sequence, dueNs_.value_or(0)};
}

void DirectEchoes::Sent(const Due& due, qint64 nowNs, qint64 wallMs, bool sendOk) {
    ++counter_;
    lastHop_ = due.hop;
    // Spread: every router kPerRouterAndMinute times a minute, one request at a time.
    const qint64 spacing =
        kMinuteNs / (kPerRouterAndMinute * qint64(std::max<size_t>(routers_.size(), 1)));
    // With 3 routers the spacing is 5 s. A sender that is 20 s late (due at 10 s, now 30 s) gets
    // max(10, 25) + 5 = 30 s: one request at once, and the missed ones are not made up.
    dueNs_ = std::max(dueNs_.value_or(nowNs), nowNs - spacing) + spacing;
    DirectEcho echo;
    echo.hop = due.hop;
    echo.address = due.address;
    echo.sentAtMs = wallMs;
    // A request that could not be sent ends at once, unanswered.
    if (!sendOk) {
        finished_.push_back(echo);
        return;
    }
    pending_.push_back({echo, due.sequence, nowNs});
}

bool DirectEchoes::Take(const EchoAnswer& answer, std::optional<quint16> identifier, qint64 nowNs) {
    if (answer.kind != IcmpMatchKind::Reply || HopOfSequence(answer.sequence) != kSequenceHop)
        return false;
    if (identifier && answer.identifier != *identifier)
        return false;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        // A reply counts only with the request's sequence and from the router's own address.
        if (it->sequence != answer.sequence || !answer.from || !(*answer.from == it->echo.address))
            continue;
        it->echo.answered = true;
        it->echo.roundTripUs = (nowNs - it->sentAtNs) / 1000;
        finished_.push_back(it->echo);
        pending_.erase(it);
        return true;
    }
    return false;
}

void DirectEchoes::Expire(qint64 nowNs) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->sentAtNs + deadlineNs_ <= nowNs) {
            finished_.push_back(it->echo);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<qint64> DirectEchoes::NextWakeNs() const {
    std::optional<qint64> earliest;
    if (!routers_.empty())
        earliest = dueNs_.value_or(0);
    for (const Pending& p : pending_)
        if (!earliest || p.sentAtNs + deadlineNs_ < *earliest)
            earliest = p.sentAtNs + deadlineNs_;
    return earliest;
}

std::vector<DirectEcho> DirectEchoes::TakeFinished() {
    return std::exchange(finished_, {});
}
