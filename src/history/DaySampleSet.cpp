#include "DaySampleSet.h"

#include <algorithm>

namespace {

// A day at one second fills exactly this much; only a day with more rows (a clock set back,
// several starts) grows beyond it, then by a quarter at a time.
constexpr size_t kFullDay = size_t(kDaySeconds);

} // namespace

void DaySampleSet::Reserve(qsizetype count) {
    if (count > 0)
        samples_.reserve(size_t(count));
}

void DaySampleSet::Add(const DaySample& sample) {
    if (samples_.size() == samples_.capacity()) {
        const size_t now = samples_.capacity();
        size_t next = now < 1024 ? 1024 : now * 2;
        if (now < kFullDay)
            next = std::min(next, kFullDay);
        else
            next = now + now / 4;
        samples_.reserve(next);
    }
    if (!samples_.empty() && sample.secondsOfDay < samples_.back().secondsOfDay)
        ordered_ = false;
    longestInterval_ = std::max(longestInterval_, sample.intervalSeconds);
    samples_.push_back(sample);
    dayTally_.Add(sample);
}

RoundTripTally DaySampleSet::TallyOver(qint32 firstSecond, qint32 lastSecond) const {
    RoundTripTally tally;
    const auto covers = [&](const DaySample& s) {
        return qint64(s.secondsOfDay) <= lastSecond && s.LastSecond() >= firstSecond;
    };
    if (!ordered_) {
        for (const DaySample& s : samples_)
            if (covers(s))
                tally.Add(s);
        return tally;
    }
    // In time order only the bars that start up to one longest interval before the span can
    // reach into it.
    const qint64 earliest = qint64(firstSecond) - longestInterval_ + 1;
    auto it = std::lower_bound(
        samples_.begin(), samples_.end(), earliest,
        [](const DaySample& s, qint64 from) { return qint64(s.secondsOfDay) < from; });
    for (; it != samples_.end() && qint64(it->secondsOfDay) <= lastSecond; ++it)
        if (covers(*it))
            tally.Add(*it);
    return tally;
}

qsizetype DaySampleSet::MemoryBytes() const {
    return qsizetype(sizeof(*this) + samples_.capacity() * sizeof(DaySample));
}
