// Where the samples go without a window: straight into the ping log, with the same seconds of
// the day and the same capping at the chart's top (a failure is 1000 ms) as the day chart
// writes them.
#pragma once

#include "monitor/SampleRecorder.h"
#include "results/PingLog.h"

class LogOnlyRecorder final : public SampleRecorder {
public:
    explicit LogOnlyRecorder(PingLog& log) : log_(log) {}
    void RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) override;

private:
    PingLog& log_;
};
