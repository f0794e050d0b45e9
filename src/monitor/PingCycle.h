// One measurement: resolve the host, send one echo, show the outcome in the status line and
// hand the sample to the day chart. The scheduler calls DoPing on the first tick of each
// interval while measuring is on.
#pragma once

#include "MeasurementOutcome.h"
#include "MonitorState.h"
#include "SampleRecorder.h"
#include "StatusLine.h"
#include "common/Clock.h"
#include "common/RandomSource.h"
#include "probe/EchoProbe.h"

#include <vector>

inline constexpr qint32 kPayloadLength = 64; // letters, one byte each on the wire

class PingCycle {
public:
    PingCycle(MonitorState& state, EchoProbe& probe, StatusLine& statusLine,
              SampleRecorder& recorder, const Clock& clock, RandomSource& random);

    // Runs to completion on the calling thread; blocks for the lookup and the echo's wait.
    void DoPing();
    // The one way the program writes its status line.
    void SetStatusText(const QString& text);
    // Called at the end of every measurement, after the status line, the chart and the log.
    void AddOutcomeListener(OutcomeListener listener);

private:
    void Report(const QString& address, qint32 status, qint32 ms, const QDateTime& time,
                const QString& statusText);

    MonitorState& state_;
    EchoProbe& probe_;
    StatusLine& statusLine_;
    SampleRecorder& recorder_;
    const Clock& clock_;
    RandomSource& random_;
    std::vector<OutcomeListener> listeners_;
};
