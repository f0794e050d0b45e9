// The 24 hours of one day for the history window's heatmap and its CSV export: each
// measurement counts in the hour its start time (the row's second of the day) lies in, so an
// hour's measurements add up to the day's. A pure function: any thread may call it.
#pragma once

#include "DaySampleSet.h"
#include "RoundTripFigures.h"

#include <QDate>
#include <array>

inline constexpr int kHoursPerDay = 24;

// About 1.4 KB: a year of days stays well below 1 MB.
struct DayHourFigures {
    QDate day;
    std::array<RoundTripFigures, kHoursPerDay> hours{}; // hour 0 is 00:00:00-00:59:59
    RoundTripFigures wholeDay;                          // the same as samples.DayFigures()
};

DayHourFigures HourFiguresOf(const DaySampleSet& samples);
