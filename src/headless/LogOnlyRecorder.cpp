/*
 * Passes each sample straight to the ping log, logging a negative ms or one above kChartTopMs as
 * kChartTopMs.
 */
#include "LogOnlyRecorder.h"

#include "results/DayChart.h"

void LogOnlyRecorder::RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) {
    const qint32 logged = (ms < 0 || ms > kChartTopMs) ? kChartTopMs : ms;
    log_.AppendPingLog(DayChart::SecondsOfDay(time), intervalSeconds, logged);
}
