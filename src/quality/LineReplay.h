// The line states replayed over the log's rows: the same LineWatch that runs live is fed one
// row after the other, so that the outages and the bad stretches ("schlechte Zeiten") on
// record are exactly those the live messages told of. A hole in the log (MeasurementGap.h) is
// measuring switched off: what is under way there ends at the last row before it, and the
// states start afresh. Carried from one day's rows to the next, so that a stretch over
// midnight is one. One thread at a time; copies compare equal when they would go on alike.
#pragma once

#include "LineWatch.h"
#include "OutageRule.h"
#include "history/DaySampleSet.h"

#include <vector>

// Log seconds (LogTime.h) from start to end; failures as the outage's messages count them.
struct Outage {
    qint64 start = 0;
    qint64 end = 0;
    qint64 failures = 0;
    qint64 DurationSeconds() const { return end - start; }
};

// A stretch the line was "schlecht", in log seconds, with its measurements and failures
// (outages inside it left out).
struct BadStretch {
    qint64 start = 0;
    qint64 end = 0;
    qint64 measurements = 0;
    qint64 failures = 0;
    qint64 DurationSeconds() const { return end - start; }
    double LossPercent() const {
        return measurements > 0 ? 100.0 * double(failures) / double(measurements) : 0.0;
    }
};

// What a replay found, in the order the episodes ended.
struct LineRecord {
    std::vector<Outage> outages;
    std::vector<BadStretch> badStretches;
};

class LineReplay {
public:
    explicit LineReplay(const OutageRule& rule = {});

    // One row of day's log, in the log's order.
    void Feed(QDate day, const DaySample& row, LineRecord& record);
    void FeedDay(const DaySampleSet& samples, LineRecord& record);
    // The end of the rows: what is under way ends at the last row.
    void Finish(LineRecord& record);

    bool operator==(const LineReplay&) const = default;

private:
    void CloseOpen(LineRecord& record);

    LineWatch watch_;
    bool any_ = false;
    qint64 lastStart_ = 0; // log seconds of the last row
    qint64 lastInterval_ = 0;
};

// Every outage and bad stretch of rows (one day's or several days' in order), from a fresh start.
LineRecord ReplayLine(const std::vector<DaySampleSet>& days, const OutageRule& rule);
