// The quality of a range of days: each day's figures, the whole range's (availability, loss,
// median, p95, jitter), and the outages, bad stretches and unmeasured stretches in time order.
// Outages and bad stretches are those of the live line states replayed over the rows
// (LineReplay): an outage is what "antwortet nicht" told of, a run of failures longer than the
// line's loss explains, never the first failures of a lossy stretch; one that goes on over
// midnight into the next day's file is one outage. A stretch without rows between two
// measurements is "nicht gemessen", never an outage, and ends one. A pure function of the days:
// any thread may call it.
#pragma once

#include "DayQuality.h"

#include <QDate>
#include <vector>

struct UnmeasuredSpan {
    qint64 start = 0;
    qint64 end = 0;
    qint64 DurationSeconds() const { return end - start; }
};

// The seconds of all the stretches together (outages, bad or unmeasured stretches).
template <class Stretches> qint64 TotalSeconds(const Stretches& stretches) {
    qint64 seconds = 0;
    for (const auto& stretch : stretches)
        seconds += stretch.DurationSeconds();
    return seconds;
}

struct RangeQuality {
    QDate first;
    QDate last;
    OutageRule rule;
    std::vector<DayQuality> days; // the days with a file, ascending
    RoundTripTally tally;
    JitterTally jitter;
    std::vector<Outage> outages;            // ascending by start
    std::vector<BadStretch> badStretches;   // "schlechte Zeiten", ascending by start
    std::vector<UnmeasuredSpan> unmeasured; // between measurements of the range, ascending

    RoundTripFigures Figures() const { return tally.Figures(); }
    double AvailabilityPercent() const;
    qint32 P95Ms() const { return tally.PercentileMs(95); }
    const DayQuality* Day(QDate day) const;
    // The days ordered from worst: highest loss first, then most outage time, then the later
    // day; only days with failures, at most count of them.
    std::vector<QDate> WorstDays(int count) const;
};

// days: SummariseDay of each file of first to last, in any order, each with the outages and
// bad stretches that ended in it (LineReplay over the range's rows in order); open: those
// still under way at the last row (LineReplay::Finish).
RangeQuality CombineDays(QDate first, QDate last, std::vector<DayQuality> days,
                         const OutageRule& rule = {}, const LineRecord& open = {});
