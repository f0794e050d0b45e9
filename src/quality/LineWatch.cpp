/*
 * Turns each finished measurement into at most one reachability change and one quality change,
 * keeping the line's state between calls. Feed sends an outcome to FeedUp while the line is up and
 * to FeedDown while a down state is held. FeedUp feeds the ReachabilityWatch a run length raised
 * by the window's loss, and on a reply lets Judge decide "schlecht" or "gut". FeedDown holds the
 * outage until Decide either confirms the return or retracts the run as loss. The window's outage
 * marks and the bad stretch's counters are shared state that every step adjusts together, so a run
 * never counts both as outage and as loss.
 */
#include "LineWatch.h"

#include "OutageRun.h"

namespace {
// A negative interval counts as 0; e.g. a measurement at 14:05:00 with a 10 s interval ends at
// 14:05:10.
QDateTime EndOf(const MeasurementOutcome& outcome) {
    return outcome.time.addSecs(qMax(0, outcome.intervalSeconds));
}
} // namespace

// Pushes the default options' window size and minimum sample count into the window.
LineWatch::LineWatch() {
    SetOptions(options_);
}

void LineWatch::SetOptions(const LineQualityOptions& options) {
    options_ = options;
    window_.SetSize(options.windowSeconds, options.minSamples);
}

// episodes_ is not reset, so episodes after a restart get new numbers.
void LineWatch::Forget() {
    reach_.Forget();
    window_.Clear();
    host_.clear();
    down_.reset();
    bad_ = false;
    badAnnounced_ = false;
    badSince_ = QDateTime();
    badMeasurements_ = 0;
    badFailures_ = 0;
    goodSince_ = QDateTime();
    goodCount_ = 0;
    inEpisode_ = false;
}

LineState LineWatch::State() const {
    if (down_)
        return LineState::Down;
    return bad_ ? LineState::Bad : LineState::Good;
}

std::optional<OutageFacts> LineWatch::OpenOutage() const {
    if (!down_)
        return std::nullopt;
    return OutageFacts{down_->firstFailure, down_->end, down_->failures};
}

// Probation measurements reach the bad counts only in Confirm or Retract, so they are added here
// to show the stretch as it stands.
std::optional<BadFacts> LineWatch::OpenBad(const QDateTime& end) const {
    if (!bad_)
        return std::nullopt;
    BadFacts facts{badSince_, end, badMeasurements_, badFailures_};
    if (down_) { // the measurements since a return not yet sure
        facts.measurements += down_->probation;
        facts.failures += down_->probationFailures;
    }
    return facts;
}

// Only the first change of an episode raises the counter; inEpisode_ is cleared in Confirm when
// the line is not "schlecht", and on WentGood.
void LineWatch::BeginEpisode() {
    if (inEpisode_)
        return;
    inEpisode_ = true;
    ++episodes_;
}

// Negative arguments take back measurements already counted; nothing is counted while the line is
// not "schlecht".
void LineWatch::CountBad(qint64 measurements, qint64 failures) {
    if (!bad_)
        return;
    badMeasurements_ += measurements;
    badFailures_ += failures;
}

LineChange LineWatch::Feed(const MeasurementOutcome& outcome) {
    // A new host starts afresh, so no change is reported for the old one.
    if (outcome.host != host_) {
        Forget();
        host_ = outcome.host;
    }
    // A reply with a negative round trip enters the window as a failure.
    const bool reply = outcome.GotReply() && outcome.roundTripMs >= 0;
    LineChange change;
    change.reach.host = outcome.host;
    change.reach.time = outcome.time;
    if (down_)
        FeedDown(outcome, reply, change);
    else
        FeedUp(outcome, reply, change);
    change.episode = episodes_;
    // Only a change pays for the median and span; otherwise the cheap counts suffice.
    if (change.Any()) {
        // E.g. a stretch begun by a retraction with a run of 4 failures and 6 probation
        // measurements, 1 of them failed, gives 10 measurements, 5 failures, 50 %.
        if (change.fromDown) { // the figures of the stretch from the run on
            change.figures.measurements = qint32(badMeasurements_);
            change.figures.failures = qint32(badFailures_);
            change.figures.lossPercent = 100.0 * double(badFailures_) / double(badMeasurements_);
            change.figures.medianMs = window_.Figures().medianMs;
            change.windowSeconds = qMax<qint64>(0, badSince_.secsTo(EndOf(outcome)));
        } else {
            change.figures = window_.Figures();
            // E.g. oldest counted at 0 s, newest at 290 s, interval 10 s: 300 s.
            change.windowSeconds = change.figures.spanSeconds + qMax(0, outcome.intervalSeconds);
        }
    } else {
        change.figures = window_.Counts();
    }
    return change;
}

qint32 LineWatch::RunNeeded(const MeasurementOutcome& outcome, qint32& cap) const {
    // Both callers pass cap before reach_.Feed runs, so FailuresInRow is the run before this
    // outcome and LossBeforeRun leaves that run out of the loss.
    cap = qMax(options_.minSamples, window_.Counts().measurements);
    if (outcome.GotReply())
        return 0;
    return OutageRunLength(window_.LossBeforeRun(reach_.FailuresInRow()), cap);
}

void LineWatch::WentDown(const MeasurementOutcome& outcome, const ReachabilityChange& reach,
                         qint32 cap, LineChange& change) {
    const qint32 run = reach_.FailuresInRow();
    // The run is taken out of the loss so that the outage alone never turns the line "schlecht";
    // cap is kept for Decide.
    window_.MarkNewestAsOutage(run);
    Down down;
    down.firstFailure = reach.firstFailure;
    down.end = EndOf(outcome);
    down.failures = run;
    down.cap = cap;
    down.announced = reach.announce;
    down_ = down;
    change.reach = reach;
    BeginEpisode();
}

void LineWatch::FeedUp(const MeasurementOutcome& outcome, bool reply, LineChange& change) {
    qint32 cap = 0;
    const ReachabilityChange reach = reach_.Feed(outcome, RunNeeded(outcome, cap));
    // Added before WentDown so that MarkNewestAsOutage also covers this failure.
    window_.Add(outcome.time.toSecsSinceEpoch(), reply ? outcome.roundTripMs : -1, false);
    if (reach.kind == Reachability::WentDown) {
        // The run's earlier failures counted in the bad stretch when they came.
        CountBad(-(reach_.FailuresInRow() - 1), -(reach_.FailuresInRow() - 1));
        WentDown(outcome, reach, cap, change);
        return;
    }
    // On WentDown this line is never reached, so the run's last failure never enters the bad
    // counts.
    CountBad(1, reply ? 0 : 1);
    // Only replies are judged, so a run of failures neither turns the line "schlecht" nor restarts
    // the good timer.
    if (reply)
        Judge(outcome.time, change);
}

void LineWatch::FeedDown(const MeasurementOutcome& outcome, bool reply, LineChange& change) {
    Down& down = *down_;
    const qint64 seconds = outcome.time.toSecsSinceEpoch();
    // Before the first reply, each failure lengthens the outage and enters the window already
    // marked as outage.
    if (!down.returning) {
        const ReachabilityChange reach = reach_.Feed(outcome);
        if (!outcome.GotReply()) {
            ++down.failures;
            down.end = EndOf(outcome);
            window_.Add(seconds, -1, true);
            return;
        }
        // The first reply starts probation; its time, round trip and down time are what Confirm
        // reports, and it falls through to count as the first probation measurement.
        down.returning = true;
        down.firstReply = outcome.time;
        down.replyMs = outcome.roundTripMs;
        down.downSeconds = reach.downSeconds;
    } else {
        qint32 cap = 0;
        const ReachabilityChange reach = reach_.Feed(outcome, RunNeeded(outcome, cap));
        if (reach.kind == Reachability::WentDown) {
            // Silent again before the return was sure: the outage before stands, and a new one
            // begins in the same episode.
            const qint32 run = reach_.FailuresInRow();
            // Added unmarked so that WentDown's MarkNewestAsOutage covers it with the rest of the
            // run.
            window_.Add(seconds, -1, false);
            down.probation -= run - 1;
            down.probationFailures -= run - 1;
            change.outageEnded = OutageFacts{down.firstFailure, down.end, down.failures};
            CountBad(down.probation, down.probationFailures);
            WentDown(outcome, reach, cap, change);
            return;
        }
    }
    window_.Add(seconds, reply ? outcome.roundTripMs : -1, false);
    ++down.probation;
    down.probationFailures += reply ? 0 : 1;
    Decide(outcome, change);
}

void LineWatch::Decide(const MeasurementOutcome& outcome, LineChange& change) {
    const Down& down = *down_;
    const qint32 cap = qMax(options_.minSamples, window_.Counts().measurements);
    // A run at least as long as the smaller of today's cap and the cap when it went down is more
    // than the window could explain, so the return is sure at once.
    if (down.failures >= qMin(cap, down.cap)) { // more than any loss the window explains
        Confirm(outcome, change);
        return;
    }
    // Measured against the loss with the measurements after the return.
    const bool chance = OutageRunLength(window_.LossBeforeRun(0), cap) > down.failures;
    if (chance && (bad_ || options_.LossTrigger())) {
        Retract(outcome, change);
        return;
    }
    // Otherwise the return waits for minSamples probation measurements or one window length after
    // the first reply.
    if (down.probation >= options_.minSamples ||
        down.firstReply.secsTo(outcome.time) >= options_.windowSeconds)
        Confirm(outcome, change);
}

void LineWatch::Confirm(const MeasurementOutcome& outcome, LineChange& change) {
    // Copied before reset, since down_ is cleared first.
    const Down down = *down_;
    down_.reset();
    ReachabilityChange& reach = change.reach;
    reach.kind = Reachability::CameBack;
    reach.announce = down.announced && reach_.NotifyAfter() > 0;
    reach.host = outcome.host;
    reach.firstFailure = down.firstFailure;
    reach.downSeconds = down.downSeconds;
    reach.roundTripMs = down.replyMs;
    reach.time = outcome.time;
    change.outageEnded = OutageFacts{down.firstFailure, down.end, down.failures};
    CountBad(down.probation, down.probationFailures);
    change.stillBad = bad_;
    // The return is news enough: "gut" again only after a whole window of good figures.
    goodSince_ = QDateTime();
    goodCount_ = 0;
    if (!bad_)
        inEpisode_ = false;
}

void LineWatch::Retract(const MeasurementOutcome& outcome, LineChange& change) {
    const Down down = *down_;
    down_.reset();
    // The run counts as loss again; the bad stretch begins at its first failure unless it was
    // already "schlecht".
    window_.UnmarkNewestOutage(down.failures);
    const bool notify = reach_.NotifyAfter() > 0;
    if (!bad_) {
        bad_ = true;
        badAnnounced_ = notify;
        badSince_ = down.firstFailure;
        badMeasurements_ = 0;
        badFailures_ = 0;
    }
    CountBad(down.failures + down.probation, down.failures + down.probationFailures);
    goodSince_ = QDateTime();
    goodCount_ = 0;
    change.quality = QualityChange::WentBad;
    change.fromDown = true;
    change.announceQuality = notify;
    // Set from the trigger alone, since Decide retracted on the loss after the return.
    change.byLoss = options_.LossTrigger();
    change.byLatency =
        options_.LatencyTrigger() && window_.Figures().medianMs >= options_.latencyBadMs;
    change.badSince = badSince_;
    Q_UNUSED(outcome);
}

void LineWatch::Judge(const QDateTime& now, LineChange& change) {
    // The median is computed only when the latency trigger needs it.
    const WindowFigures f = options_.LatencyTrigger() ? window_.Figures() : window_.Counts();
    if (f.measurements < options_.minSamples)
        return;
    const bool notify = reach_.NotifyAfter() > 0;
    if (!bad_) {
        change.byLoss =
            options_.LossTrigger() && f.failures >= 2 && f.lossPercent >= options_.lossBadPercent;
        change.byLatency = options_.LatencyTrigger() && f.medianMs >= options_.latencyBadMs;
        if (!change.byLoss && !change.byLatency)
            return;
        bad_ = true;
        badAnnounced_ = notify;
        badSince_ = now;
        // FeedUp's CountBad ran before Judge while the line was not yet "schlecht", so this
        // measurement is counted here.
        badMeasurements_ = 1; // this measurement
        badFailures_ = 0;
        goodSince_ = QDateTime();
        goodCount_ = 0;
        change.quality = QualityChange::WentBad;
        change.announceQuality = badAnnounced_;
        change.badSince = badSince_;
        BeginEpisode();
        return;
    }
    const bool lossGood = !options_.LossTrigger() || f.lossPercent < options_.lossGoodPercent;
    const bool latencyGood =
        !options_.LatencyTrigger() || (f.medianMs >= 0 && f.medianMs < options_.latencyGoodMs);
    // Any figures that are not good restart the good timer and its count.
    if (!lossGood || !latencyGood) {
        goodSince_ = QDateTime();
        goodCount_ = 0;
        return;
    }
    if (!goodSince_.isValid())
        goodSince_ = now;
    ++goodCount_;
    // "gut" needs both a whole window length since goodSince_ and minSamples good judgements in a
    // row.
    if (goodSince_.secsTo(now) < options_.windowSeconds || goodCount_ < options_.minSamples)
        return;
    change.quality = QualityChange::WentGood;
    change.announceQuality = badAnnounced_ && notify;
    change.badSince = badSince_;
    change.badSeconds = qMax<qint64>(0, badSince_.secsTo(now));
    change.badEnded = BadFacts{badSince_, now, badMeasurements_, badFailures_};
    bad_ = false;
    badAnnounced_ = false;
    badMeasurements_ = 0;
    badFailures_ = 0;
    goodSince_ = QDateTime();
    goodCount_ = 0;
    inEpisode_ = false;
}
