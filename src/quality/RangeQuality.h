// The quality of a range of days: each day's figures, the whole range's (availability, loss,
// median, p95, jitter), and the outages and unmeasured stretches in time order. An outage is a
// run of at least minFailures failed measurements in a row (the count of failures after which
// the down notification comes, NotifyAfter, default 3), with no gap in the log inside it; a
// run that goes on over midnight into the next day's file is one outage. A stretch without
// rows between two measurements is "nicht gemessen", never an outage, and ends a run. A pure
// function of the days: any thread may call it.
#pragma once

#include "DayQuality.h"

#include <QDate>
#include <vector>

// Log seconds (LogTime.h) from start to end.
struct Outage {
    qint64 start = 0;
    qint64 end = 0;
    qint64 failures = 0;
    qint64 DurationSeconds() const { return end - start; }
};

struct UnmeasuredSpan {
    qint64 start = 0;
    qint64 end = 0;
    qint64 DurationSeconds() const { return end - start; }
};

struct RangeQuality {
    QDate first;
    QDate last;
    qint64 minFailures = 0;
    std::vector<DayQuality> days; // the days with a file, ascending
    RoundTripTally tally;
    JitterTally jitter;
    std::vector<Outage> outages;            // ascending by start
    std::vector<UnmeasuredSpan> unmeasured; // between measurements of the range, ascending

    RoundTripFigures Figures() const { return tally.Figures(); }
    double AvailabilityPercent() const;
    qint32 P95Ms() const { return tally.PercentileMs(95); }
    const DayQuality* Day(QDate day) const;
    // The days ordered from worst: highest loss first, then most outage time, then the later
    // day; only days with failures, at most count of them.
    std::vector<QDate> WorstDays(int count) const;
};

// days: SummariseDay of each file of first to last with the same minFailures, in any order.
RangeQuality CombineDays(QDate first, QDate last, std::vector<DayQuality> days, qint64 minFailures);
