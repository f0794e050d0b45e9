// One measurement as the day's log holds it: where it starts in the day, how long its interval
// runs and its round-trip time. Eight bytes, so a day at one second stays well below 1 MB.
#pragma once

#include <QtGlobal>

// The log caps round-trip times at the chart's top value and writes a failed echo as that
// value: 1000 ms in a row means no reply.
inline constexpr qint32 kLoggedFailureMs = 1000;
inline constexpr qint32 kDaySeconds = 86400;

struct DaySample {
    quint32 secondsOfDay = 0; // 0 to 86399, the bar's left edge
    quint16 intervalSeconds = 0;
    quint16 loggedMs = 0; // 0 to 999 a reply, kLoggedFailureMs no reply

    bool Failed() const { return loggedMs >= kLoggedFailureMs; }
    // The last second of the day the sample's bar covers (it may run past midnight).
    qint64 LastSecond() const { return qint64(secondsOfDay) + intervalSeconds - 1; }

    // A measurement as the chart receives it: ms -1 (a failed echo) and anything at or above
    // the top value become a failure, as they do in the log.
    static DaySample FromMeasurement(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms);
};
static_assert(sizeof(DaySample) == 8, "a day's samples must stay compact");
