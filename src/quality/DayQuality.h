// What one day's log says about the line beyond the hour figures: the day's tally (loss,
// availability, median, p95), its jitter, its runs of failed measurements and the stretches in
// it that were not measured. Small enough to keep a year of days (the tally's histogram, 4 KB,
// is the largest part). A pure function of the samples: any thread may call it.
#pragma once

#include "JitterTally.h"
#include "history/DaySampleSet.h"
#include "history/HourFigures.h"
#include "history/RoundTripFigures.h"

#include <QDate>
#include <array>
#include <vector>

// A run of failed measurements that follow each other without a gap: from the first one's
// start to the last one's end (its start plus its interval), in seconds of the day (the end may
// lie past midnight).
struct FailureRun {
    qint32 firstSecond = 0;
    qint64 endSecond = 0;
    qint64 failures = 0;
    bool fromFirstRow = false; // begins with the day's first row
    bool toLastRow = false;    // ends with the day's last row
};

// Seconds of the day from..to with no row (to may lie past midnight).
struct UnmeasuredStretch {
    qint64 fromSecond = 0;
    qint64 toSecond = 0;
};

struct DayQuality {
    QDate day;
    RoundTripTally tally;
    JitterTally jitter;
    // The runs of at least the minimum length, and also a shorter run at the day's first or last
    // row (it may continue a run of the day before or after), in the log's order.
    std::vector<FailureRun> runs;
    std::vector<UnmeasuredStretch> unmeasured; // holes between the day's rows
    // The hours as the heatmap shows them, with each hour's p95 and jitter (pairs whose later
    // row starts in the hour).
    DayHourFigures hours;
    std::array<qint32, kHoursPerDay> hourP95Ms{};
    std::array<JitterTally, kHoursPerDay> hourJitter{};
    // The day's first and last row; meaningful when tally.Measurements() > 0.
    DaySample firstRow;
    DaySample lastRow;

    RoundTripFigures Figures() const { return tally.Figures(); }
    // Answered measurements in per cent of all; 0 without measurements.
    double AvailabilityPercent() const;
    qint32 P95Ms() const { return tally.PercentileMs(95); }
};

// The day's quality from its samples (in the log's order); runs shorter than minFailures are
// left out unless they touch the day's first or last row. minFailures below 1 counts as 1.
DayQuality SummariseDay(const DaySampleSet& samples, qint64 minFailures);
