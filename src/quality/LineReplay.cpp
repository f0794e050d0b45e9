/*
 * Rebuilds outages and bad stretches by feeding logged rows through a LineWatch as if they were
 * live outcomes. Each row's log second becomes a UTC moment, and episodes the watch reports as
 * ended go into the record. At a hole in the log, or at Finish, the episodes still open are closed
 * at the last row and the watch is reset. any_ and the last row's start and interval carry over
 * between calls, so days must come in order.
 */
#include "LineReplay.h"

#include "LogTime.h"
#include "MeasurementGap.h"

namespace {

const QString kLogHost = QStringLiteral("log");

// Log seconds as a moment that keeps the log's wall-clock seconds (no time zone, no summer
// time: a day of the log has 86400 of them).
const qint64 kEpochLogSecond = LogSecond(QDate(1970, 1, 1), 0);

QDateTime MomentOf(qint64 logSecond) {
    return QDateTime::fromSecsSinceEpoch(logSecond - kEpochLogSecond, Qt::UTC);
}

qint64 LogSecondOf(const QDateTime& moment) {
    return moment.toSecsSinceEpoch() + kEpochLogSecond;
}

Outage OutageOf(const OutageFacts& facts) {
    return {LogSecondOf(facts.firstFailure), LogSecondOf(facts.end), facts.failures};
}

BadStretch StretchOf(const BadFacts& facts) {
    return {LogSecondOf(facts.since), LogSecondOf(facts.end), facts.measurements, facts.failures};
}

} // namespace

LineReplay::LineReplay(const OutageRule& rule) {
    watch_.SetOptions(rule.line);
    watch_.SetNotifyAfter(rule.notifyAfter);
}

void LineReplay::CloseOpen(LineRecord& record) {
    // Before any row there is nothing to close.
    if (!any_)
        return;
    if (const auto outage = watch_.OpenOutage())
        record.outages.push_back(OutageOf(*outage));
    // A bad stretch is closed at the end of the last row's interval; for example, a last row at
    // log second S with a 60 s interval ends it at S + 60.
    if (const auto bad = watch_.OpenBad(MomentOf(lastStart_ + lastInterval_)))
        record.badStretches.push_back(StretchOf(*bad));
    // Forgetting the states makes the next row start afresh, as after measuring was switched off.
    watch_.Forget();
}

void LineReplay::Feed(QDate day, const DaySample& row, LineRecord& record) {
    const qint64 start = LogSecond(day, row.secondsOfDay);
    // The gap is checked against the previous row before lastStart_ is overwritten.
    if (any_ && IsGapBetween(lastStart_, lastInterval_, start))
        CloseOpen(record);
    any_ = true;
    lastStart_ = start;
    lastInterval_ = row.intervalSeconds;
    MeasurementOutcome outcome;
    outcome.host = kLogHost;
    outcome.intervalSeconds = row.intervalSeconds;
    outcome.time = MomentOf(start);
    // A failed row is fed as status 11010 with round trip -1, the status the live echo gives when
    // nothing came before the deadline.
    outcome.status = row.Failed() ? 11010 : 0;
    outcome.roundTripMs = row.Failed() ? -1 : qint32(row.loggedMs);
    const LineChange change = watch_.Feed(outcome);
    // Only episodes that ended are recorded here; open ones wait for CloseOpen.
    if (change.outageEnded)
        record.outages.push_back(OutageOf(*change.outageEnded));
    if (change.badEnded)
        record.badStretches.push_back(StretchOf(*change.badEnded));
}

void LineReplay::FeedDay(const DaySampleSet& samples, LineRecord& record) {
    for (const DaySample& row : samples.Samples())
        Feed(samples.Day(), row, record);
}

void LineReplay::Finish(LineRecord& record) {
    CloseOpen(record);
    // After Finish, a second Finish adds nothing, and the next Feed starts without a gap check.
    any_ = false;
}

LineRecord ReplayLine(const std::vector<DaySampleSet>& days, const OutageRule& rule) {
    LineReplay replay(rule);
    LineRecord record;
    for (const DaySampleSet& day : days)
        replay.FeedDay(day, record);
    replay.Finish(record);
    return record;
}
