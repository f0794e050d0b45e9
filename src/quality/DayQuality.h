// What one day's log says about the line beyond the hour figures: the day's tally (loss,
// availability, median, p95), its jitter and the stretches in it that were not measured; the
// outages and bad stretches that ended in it are filled in by the range's replay (LineReplay).
// Small enough to keep a year of days (the tally's histogram, 4 KB, is the largest part). A pure
// function of the samples: any thread may call it.
#pragma once

#include "JitterTally.h"
#include "LineReplay.h"
#include "history/DaySampleSet.h"
#include "history/HourFigures.h"
#include "history/RoundTripFigures.h"

#include <QDate>
#include <array>
#include <vector>

// Seconds of the day from..to with no row (to may lie past midnight).
struct UnmeasuredStretch {
    qint64 fromSecond = 0;
    qint64 toSecond = 0;
};

struct DayQuality {
    QDate day;
    RoundTripTally tally;
    JitterTally jitter;
    // The outages and bad stretches that ended in the day's rows (they may have begun before).
    LineRecord ended;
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

// The day's quality from its samples (in the log's order), without outages.
DayQuality SummariseDay(const DaySampleSet& samples);
