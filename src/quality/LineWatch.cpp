#include "LineWatch.h"

#include "OutageRun.h"

LineWatch::LineWatch() {
    SetOptions(options_);
}

void LineWatch::SetOptions(const LineQualityOptions& options) {
    options_ = options;
    window_.SetSize(options.windowSeconds, options.minSamples);
}

void LineWatch::Forget() {
    reach_.Forget();
    window_.Clear();
    host_.clear();
    bad_ = false;
    badAnnounced_ = false;
    badSince_ = QDateTime();
    goodSince_ = QDateTime();
    goodCount_ = 0;
}

LineState LineWatch::State() const {
    if (reach_.IsDown())
        return LineState::Down;
    return bad_ ? LineState::Bad : LineState::Good;
}

LineChange LineWatch::Feed(const MeasurementOutcome& outcome) {
    if (outcome.host != host_) {
        Forget();
        host_ = outcome.host;
    }
    qint32 runNeeded = 0;
    if (!reach_.IsDown()) {
        const double loss = window_.LossBeforeRun(reach_.FailuresInRow());
        const qint32 cap = qMax(options_.minSamples, window_.Figures().measurements);
        runNeeded = OutageRunLength(loss, cap);
    }
    LineChange change;
    change.reach = reach_.Feed(outcome, runNeeded);
    const bool reply = outcome.GotReply() && outcome.roundTripMs >= 0;
    window_.Add(outcome.time.toSecsSinceEpoch(), reply ? outcome.roundTripMs : -1, reach_.IsDown());
    if (change.reach.kind == Reachability::WentDown)
        window_.MarkNewestAsOutage(reach_.FailuresInRow());
    if (change.reach.kind == Reachability::CameBack) {
        // The return is news enough: "gut" again only after a whole window of good figures.
        goodSince_ = QDateTime();
        goodCount_ = 0;
    }
    if (!reach_.IsDown() && reply)
        Judge(outcome.time, change);
    change.figures = window_.Figures();
    change.windowSeconds = change.figures.spanSeconds + qMax(0, outcome.intervalSeconds);
    return change;
}

void LineWatch::Judge(const QDateTime& now, LineChange& change) {
    const WindowFigures f = window_.Figures();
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
        goodSince_ = QDateTime();
        goodCount_ = 0;
        change.quality = QualityChange::WentBad;
        change.announceQuality = badAnnounced_;
        return;
    }
    const bool lossGood = !options_.LossTrigger() || f.lossPercent < options_.lossGoodPercent;
    const bool latencyGood =
        !options_.LatencyTrigger() || (f.medianMs >= 0 && f.medianMs < options_.latencyGoodMs);
    if (!lossGood || !latencyGood) {
        goodSince_ = QDateTime();
        goodCount_ = 0;
        return;
    }
    if (!goodSince_.isValid())
        goodSince_ = now;
    ++goodCount_;
    if (goodSince_.secsTo(now) < options_.windowSeconds || goodCount_ < options_.minSamples)
        return;
    change.quality = QualityChange::WentGood;
    change.announceQuality = badAnnounced_ && notify;
    change.badSince = badSince_;
    change.badSeconds = qMax<qint64>(0, badSince_.secsTo(now));
    bad_ = false;
    badAnnounced_ = false;
    goodSince_ = QDateTime();
    goodCount_ = 0;
}
