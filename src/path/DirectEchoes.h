// The direct echoes beside the path's rounds, without sockets or threads: which router is asked
// when (a few requests per router and minute, spread evenly, never a burst), which reply belongs
// to which request, and which requests ended. The routers are the hops that answered
// time-exceeded in the latest round. Their sequences carry hop number 31, which no round's
// request uses. The tracer's thread owns one; tests feed it made-up replies. Not thread-safe.
#pragma once

#include "HopProbe.h"
#include "probe/IcmpPacket.h"

#include <QtGlobal>
#include <map>
#include <optional>
#include <vector>

class DirectEchoes {
public:
    static constexpr int kPerRouterAndMinute = 4;
    static constexpr int kSequenceHop = 31;

    explicit DirectEchoes(qint64 deadlineNs) : deadlineNs_(deadlineNs) {}

    // The routers on the way: the hops that answered time-exceeded (a router that did not answer
    // this round stays; none at or beyond the host's hop).
    void Learn(const PathRound& round);

    struct Due {
        int hop = 0;
        IpAddress address;
        quint16 sequence = 0;
        qint64 atNs = 0;
    };
    std::optional<Due> NextDue() const;
    // The request went out at nowNs (wallMs), or could not (it counts as unanswered).
    void Sent(const Due& due, qint64 nowNs, qint64 wallMs, bool sendOk);
    // A reply read at nowNs: true when it answered one of our requests.
    bool Take(const EchoAnswer& answer, std::optional<quint16> identifier, qint64 nowNs);
    void Expire(qint64 nowNs);
    std::optional<qint64> NextWakeNs() const;
    // The requests that ended, oldest first.
    std::vector<DirectEcho> TakeFinished();

private:
    struct Pending {
        DirectEcho echo;
        quint16 sequence = 0;
        qint64 sentAtNs = 0;
    };

    qint64 deadlineNs_;
    std::map<int, IpAddress> routers_; // by hop; each keeps its place when a round missed it
    int lastHop_ = 0;                  // the router asked last
    std::optional<qint64> dueNs_;      // when; none until routers are known
    int counter_ = 0;
    std::vector<Pending> pending_;
    std::vector<DirectEcho> finished_;
};
