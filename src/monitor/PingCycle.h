// One measurement: resolve the host, send one echo, show the outcome in the status line and
// hand the sample to the day chart. The scheduler calls DoPing on the first tick of each
// interval while measuring is on.
//
// Threads: everything here is called on the window's thread and returns at once. DoPing starts
// a measurement: it blanks the status line and hands the lookup and the echo to a
// MeasurementWorker; the outcome's text, the sample (chart and log) and the outcome listeners
// follow later, in that order, on the window's thread from its event loop. One measurement at a
// time.
#pragma once

#include "MeasurementOutcome.h"
#include "MeasurementWorker.h"
#include "MonitorState.h"
#include "SampleRecorder.h"
#include "StatusLine.h"
#include "common/Clock.h"
#include "common/RandomSource.h"
#include "probe/EchoProbe.h"

#include <memory>
#include <vector>

inline constexpr qint32 kPayloadLength = 64; // letters, one byte each on the wire

class PingCycle {
public:
    // The probe is shared with the measurement's worker thread, which may outlive the cycle
    // while a lookup hangs.
    PingCycle(MonitorState& state, std::shared_ptr<EchoProbe> probe, StatusLine& statusLine,
              SampleRecorder& recorder, const Clock& clock, RandomSource& random);

    // Starts one measurement with the host and interval of this moment; the measurement keeps
    // them (and so its log file) even if the user changes them or switches measuring off before
    // it ends. Does nothing while a measurement is under way.
    void DoPing();
    // True from DoPing until the measurement's outcome has been shown, recorded and reported.
    bool IsRunning() const { return running_; }
    // The one way the program writes its status line.
    void SetStatusText(const QString& text);
    // Called at the end of every measurement, after the status line, the chart and the log,
    // on the window's thread.
    void AddOutcomeListener(OutcomeListener listener);

private:
    // What a measurement started with.
    struct Run {
        QString host;
        qint16 intervalSeconds = 0;
    };
    void LookupFailed(const Run& run);
    void Echoed(const Run& run, const QString& address, qint32 status, const EchoReply& reply);
    void Record(const Run& run, const QDateTime& time, qint32 ms);
    void Report(const Run& run, const QString& address, qint32 status, qint32 ms,
                const QDateTime& time, const QString& statusText);

    MonitorState& state_;
    std::shared_ptr<EchoProbe> probe_;
    StatusLine& statusLine_;
    SampleRecorder& recorder_;
    const Clock& clock_;
    RandomSource& random_;
    std::vector<OutcomeListener> listeners_;
    bool running_ = false;
    // Last member: goes first, so no result arrives for a half-destroyed cycle.
    MeasurementWorker worker_;
};
