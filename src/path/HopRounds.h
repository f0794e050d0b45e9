// The rounds of the path trace in flight, without sockets or threads: which request is due
// when, which answer belongs to which request, when a round is whole, and how far away the
// host is. The tracer's thread owns one and feeds it the clock and what the sockets read;
// tests feed it made-up answers. Not thread-safe: one thread at a time.
#pragma once

#include "HopProbe.h"
#include "probe/IcmpPacket.h"

#include <QString>
#include <QtGlobal>
#include <deque>
#include <optional>
#include <vector>

// The name of a round's request to a hop: the round's number (modulo 2048) in the upper eleven
// bits, the hop (1..kMaxHops) in the lower five. On the wire the request carries a random
// sequence instead (HopRequestKeys), which the tracer turns back into this name.
quint16 HopSequence(int roundNumber, int hop);
int HopOfSequence(quint16 sequence);
int RoundOfSequence(quint16 sequence); // the round's number modulo 2048

// What a hop's answer means: a router's time-exceeded, the host's reply, an unreachable or
// other error that ends the way; nothing for a reply from another address than the host's
// and for a source quench (no answer about the path).
std::optional<HopOutcome> OutcomeOf(const EchoAnswer& answer, const IpAddress& target);

class HopRounds {
public:
    // Host stops answering at its known distance this many rounds in a row: its distance is
    // forgotten and the next round probes every hop again.
    static constexpr int kForgetDistanceAfter = 3;

    // intervalNs: the time a round's requests are spread over; deadlineNs: how long each
    // request waits for its answer.
    HopRounds(qint64 intervalNs, qint64 deadlineNs);

    // Opens round roundNumber to target at nowNs (our monotonic clock; wallMs the time of day
    // in ms since the epoch). It sends to hops 1 up to the host's known distance (up to
    // kMaxHops when that is unknown), one request every intervalNs / hops, hop 1 at once.
    void Open(int roundNumber, qint64 nowNs, qint64 wallMs, const QString& host,
              const IpAddress& target);

    struct Due {
        int roundNumber = 0;
        int hop = 0;
        quint16 sequence = 0; // HopSequence(roundNumber, hop)
        qint64 atNs = 0;
        IpAddress target;
    };
    // The earliest request not yet sent of every open round.
    std::optional<Due> NextDue() const;
    // The request went out at nowNs (wallMs), or failed to (sendOk false), which ends the round
    // there.
    void Sent(const Due& due, qint64 nowNs, qint64 wallMs, bool sendOk);

    // An answer read at nowNs: true when it was about one of our open requests (identifier,
    // when the socket's is known, destination and sequence, the answer's sequence being the
    // request's name, HopSequence, which the tracer found by its wire sequence and token).
    bool Take(const EchoAnswer& answer, std::optional<quint16> identifier, qint64 nowNs);

    // Requests past their deadline at nowNs get no answer; how many did now.
    int Expire(qint64 nowNs);
    // When something is next to do: a request due or a deadline.
    std::optional<qint64> NextWakeNs() const;

    // The rounds that are whole (every request of theirs answered or past its deadline, none
    // left to send), in the order they were opened; a round after an unfinished one waits.
    std::vector<PathRound> TakeFinished();

    // The hop at which the host (or an unreachable) answered last.
    std::optional<int> KnownDistance() const { return distance_; }
    // Drops every open round (the distance learnt stays).
    void Clear() { rounds_.clear(); }
    bool IsEmpty() const { return rounds_.empty(); }

private:
    struct Request {
        HopProbe probe;
        qint64 sendAtNs = 0;
        qint64 sentAtNs = -1; // -1: not sent yet
        bool done = false;
    };
    struct Round {
        int number = 0;
        PathRound result;
        std::vector<Request> requests; // hop 1 first
        // The first hop that the host or an unreachable answered, or whose request failed.
        std::optional<int> endHop;
        int plannedHops = 0;
    };

    Round* RoundOf(int roundNumber);
    void Extend(Round& round, qint64 nowNs);
    bool IsWhole(const Round& round) const;
    void Learn(const Round& round); // forgets the distance after rounds that never got there

    qint64 intervalNs_;
    qint64 deadlineNs_;
    std::deque<Round> rounds_;
    std::optional<int> distance_;
    int missesAtDistance_ = 0;
};
