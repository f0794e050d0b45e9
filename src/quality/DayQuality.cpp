/*
 * Summarises one day's rows into a DayQuality in a single pass. Each row goes into the day's tally
 * and its hour's tally. Each pair of neighbouring rows is either a gap, recorded as an unmeasured
 * stretch, or, when both rows replied, a jitter pair for the day and for the later row's hour. The
 * hours' p95 values come from the hour tallies after the pass.
 */
#include "DayQuality.h"

#include "MeasurementGap.h"

#include <algorithm>

double DayQuality::AvailabilityPercent() const {
    const RoundTripFigures figures = Figures();
    if (figures.measurements == 0)
        return 0.0;
    // For example, 288 measurements with 276 replies give 100 * 276 / 288 ≈ 95.83.
    return 100.0 * double(figures.Replies()) / double(figures.measurements);
}

DayQuality SummariseDay(const DaySampleSet& samples) {
    DayQuality quality;
    quality.day = samples.Day();
    const std::vector<DaySample>& rows = samples.Samples();
    if (rows.empty())
        return quality;
    quality.firstRow = rows.front();
    quality.lastRow = rows.back();
    quality.hours = HourFiguresOf(samples);
    // A tally holds a histogram of 4 KB: the 24 of them live on the heap, not the stack.
    std::vector<RoundTripTally> hourTallies(kHoursPerDay);

    for (size_t i = 0; i < rows.size(); ++i) {
        const DaySample& row = rows[i];
        // For example, 7325 s falls in hour 2; the index is in range only for secondsOfDay below
        // 86400.
        const size_t hour = size_t(row.secondsOfDay / 3600);
        quality.tally.Add(row);
        hourTallies[hour].Add(row);
        if (i > 0) {
            const DaySample& previous = rows[i - 1];
            if (IsGapBetween(previous.secondsOfDay, previous.intervalSeconds, row.secondsOfDay)) {
                // The hole starts the second after the previous row's last second; nothing is
                // recorded when the next row starts at or before that second.
                const qint64 from = previous.LastSecond() + 1;
                if (qint64(row.secondsOfDay) > from)
                    quality.unmeasured.push_back({from, qint64(row.secondsOfDay)});
            } else if (!previous.Failed() && !row.Failed()) {
                quality.jitter.AddPair(previous.loggedMs, row.loggedMs);
                quality.hourJitter[hour].AddPair(previous.loggedMs, row.loggedMs);
            }
        }
    }
    for (size_t hour = 0; hour < size_t(kHoursPerDay); ++hour)
        quality.hourP95Ms[hour] = hourTallies[hour].PercentileMs(95);
    return quality;
}
