// The German texts of the quality figures, the same in the history window and the report:
// moments and durations of outages, per cents and round trips. Pure functions.
#pragma once

#include "RangeQuality.h"

#include <QString>

// "05.03.2026 14:05:09" of a log second (LogTime.h).
QString MomentText(qint64 logSecond);
// "14:05:09"; "24:00:00" for the end of a day.
QString TimeOfDayText(qint64 secondOfDay);
// "45 s", "12 min 05 s", "3 h 02 min 05 s", "2 d 03 h 00 min".
QString DurationText(qint64 seconds);
// "99,95 %" with two decimals.
QString PercentText(double percent);
// "12 ms", "12,5 ms"; "–" when there is no reply to give it.
QString MsText(double ms, bool given = true);
// "Verfügbarkeit 99,95 % · Verlust 0,05 % · Median 12 ms · P95 20 ms · Jitter 1,5 ms": the
// figures of a day or range on one line (the replies' figures left out when none came).
QString QualityLineText(const RoundTripFigures& figures, double availability, qint32 p95Ms,
                        const JitterTally& jitter);
