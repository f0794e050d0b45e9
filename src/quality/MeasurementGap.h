// When the log has a hole: no row for longer than the interval allows (the program was not
// running, the computer slept, or a name lookup failed — a failed lookup writes no row either).
// Such a stretch is "nicht gemessen": it neither counts as an outage nor joins two runs of
// failures, and round trips on either side of it are not successive. Pure functions.
#pragma once

#include <QtGlobal>

// The slack beyond two intervals: a measurement that waited for a slow lookup, a skipped tick.
inline constexpr qint64 kGapSlackSeconds = 5;

// True when a row starting at nextStart (seconds on the same scale as previousStart, e.g. log
// seconds) does not follow the row at previousStart with its interval: it came later than two
// intervals and the slack, or earlier than the row before it (a clock set back).
inline bool IsGapBetween(qint64 previousStart, qint64 previousIntervalSeconds, qint64 nextStart) {
    return nextStart < previousStart ||
           nextStart - previousStart > 2 * previousIntervalSeconds + kGapSlackSeconds;
}
