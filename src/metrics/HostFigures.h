// The figures of the measured host that the metrics page shows: the last outcome, counters
// since the program started, and a histogram of round-trip times. Fed with every finished
// measurement; a change of host starts the figures afresh.
#pragma once

#include "monitor/MeasurementOutcome.h"
#include "quality/LineState.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <map>

// Upper bounds of the round-trip histogram's buckets in ms (the echo waits at most 500 ms);
// a last bucket without bound (+Inf) follows.
inline constexpr std::array<qint32, 10> kRoundTripBucketsMs{1,  2,   5,   10,  25,
                                                            50, 100, 250, 500, 1000};

struct HostFigures {
    QString host;
    bool measured = false; // false until the first outcome for this host
    bool lastGotReply = false;
    qint32 lastRoundTripMs = -1; // -1 when the last measurement got no reply
    qint32 intervalSeconds = 0;
    quint64 measurements = 0;
    // Failures by their status label (the echo status as a number, or "dns" / "winsock").
    std::map<QString, quint64> failures;
    // Replies per bucket, not cumulative; the last slot is the one without bound.
    std::array<quint64, kRoundTripBucketsMs.size() + 1> bucketReplies{};
    quint64 replies = 0;
    qint64 roundTripSumMs = 0;
    qint64 lastReplyEpochMs = -1; // -1 before the first reply
    // The line's state and the loss over its sliding window, as the line states judge them
    // (the measurements of an outage are not loss); set by SetLine after every measurement.
    LineState lineState = LineState::Good;
    qint32 windowMeasurements = 0; // 0: no loss ratio to show
    double windowLossRatio = 0;    // 0 to 1

    // Counts one finished measurement. An outcome for another host starts the figures anew.
    void Record(const MeasurementOutcome& outcome);
    // The line's state after the same measurement (or after measuring was switched off).
    void SetLine(LineState state, qint32 measurements, double lossRatio);
};

// The label under which a failure's status is counted.
QString FailureStatusLabel(qint32 status);
