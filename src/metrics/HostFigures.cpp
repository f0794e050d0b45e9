/*
 * Feeds the page's host counters from each finished measurement, with failures counted under a
 * label for their status; SetLine stores the line's state, judged apart, after the same
 * measurement.
 */
#include "HostFigures.h"

QString FailureStatusLabel(qint32 status) {
    if (status == kOutcomeLookupFailed)
        return QStringLiteral("dns");
    if (status == kOutcomeWinsockFailed)
        return QStringLiteral("winsock");
    return QString::number(status);
}

void HostFigures::Record(const MeasurementOutcome& outcome) {
    if (!measured || outcome.host != host) {
        *this = HostFigures();
        host = outcome.host;
        measured = true;
    }
    ++measurements;
    intervalSeconds = outcome.intervalSeconds;
    // A reply without a round trip (negative) counts as a failure.
    lastGotReply = outcome.GotReply() && outcome.roundTripMs >= 0;
    if (!lastGotReply) {
        lastRoundTripMs = -1;
        ++failures[FailureStatusLabel(outcome.status)];
        return;
    }
    lastRoundTripMs = outcome.roundTripMs;
    ++replies;
    roundTripSumMs += outcome.roundTripMs;
    size_t bucket = 0;
    // The first bucket whose bound is at least the round trip: 30 ms passes 1 to 25 and lands in
    // index 5 (bound 50); 25 ms stays in index 4; beyond 1000 ms, the unbounded slot.
    while (bucket < kRoundTripBucketsMs.size() && outcome.roundTripMs > kRoundTripBucketsMs[bucket])
        ++bucket;
    ++bucketReplies[bucket];
    lastReplyEpochMs = outcome.time.toMSecsSinceEpoch();
}

void HostFigures::SetLine(LineState state, qint32 measurements, double lossRatio) {
    lineState = state;
    windowMeasurements = measurements;
    windowLossRatio = lossRatio;
}
