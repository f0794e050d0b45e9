#include "HopFigures.h"

#include "path/PathFigures.h"

#include <algorithm>

namespace {
// A hop that answers from more addresses than this (load balancing over many routers) keeps
// the latest ones, so that the page cannot grow without end.
constexpr int kMaxAddressesPerHop = 8;
} // namespace

void HopFigures::Record(const PathRound& round) {
    if (round.host != host) {
        *this = HopFigures();
        host = round.host;
    }
    // The host's hop, from a round that reached it right after an answering hop (a round that
    // reached it only because the request to its hop went unanswered says nothing).
    for (size_t i = 0; i < round.hops.size(); ++i) {
        const HopProbe& p = round.hops[i];
        if (p.outcome == HopOutcome::Reached && HopAnswered(p)) {
            if (p.hop == 1 ||
                (i > 0 && round.hops[i - 1].hop == p.hop - 1 && HopAnswered(round.hops[i - 1])))
                hostHop = p.hop;
            break;
        }
    }
    // Series counted beyond the host before its hop was known (the first round lost the
    // host's answer at its hop and found it one further) are no hops of the path.
    if (hostHop > 0) {
        std::erase_if(series, [this](const HopSeries& s) { return s.hop > hostHop; });
        if (int(current.size()) > hostHop)
            current.resize(size_t(hostHop));
    }
    for (const HopProbe& p : round.hops) {
        if (p.hop < 1 || p.hop > kMaxHops || (hostHop > 0 && p.hop > hostHop))
            continue;
        if (int(current.size()) < p.hop)
            current.resize(size_t(p.hop), QString::fromLatin1(kNoAddressText));
        const bool answered = HopAnswered(p);
        if (answered)
            current[size_t(p.hop - 1)] = PathAddressText(*p.from);
        const QString& address = current[size_t(p.hop - 1)];
        auto it = std::find_if(series.begin(), series.end(), [&](const HopSeries& s) {
            return s.hop == p.hop && s.address == address;
        });
        if (it == series.end()) {
            const auto count = std::count_if(series.begin(), series.end(),
                                             [&](const HopSeries& s) { return s.hop == p.hop; });
            if (count >= kMaxAddressesPerHop)
                series.erase(std::find_if(series.begin(), series.end(),
                                          [&](const HopSeries& s) { return s.hop == p.hop; }));
            const auto place = std::find_if(series.begin(), series.end(),
                                            [&](const HopSeries& s) { return s.hop > p.hop; });
            it = series.insert(place, HopSeries{p.hop, address});
        }
        ++it->sent;
        if (answered)
            it->lastRoundTripUs = p.roundTripUs;
        else
            ++it->lost;
    }
}

const HopSeries* HopFigures::Current(int hop) const {
    if (hop < 1 || hop > int(current.size()))
        return nullptr;
    for (const HopSeries& s : series)
        if (s.hop == hop && s.address == current[size_t(hop - 1)])
            return &s;
    return nullptr;
}
