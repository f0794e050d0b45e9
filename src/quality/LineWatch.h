// The line states with hysteresis: every finished measurement goes in, a change of state comes
// out, at most one per measurement and nothing while the state stays.
//
// "antwortet nicht" follows the down/up rule (ReachabilityWatch: NotifyAfter failures in a
// row), with one addition: a run of failures is an outage only when it is longer than the
// line's loss makes likely by chance (OutageRun.h). On a clean line that is NotifyAfter, as
// ever; inside a lossy stretch the few failures in a row that loss brings are part of the loss.
// The failures of an outage are kept out of the loss window, so that an outage on a clean line
// never makes it "schlecht" afterwards.
//
// "schlecht": the window holds at least minSamples measurements and its loss is at or above
// LossBadPercent (with two failures at least: one lost echo is no bad line), or its median
// round trip is at or above LatencyBadMs. "gut" again when the loss is below LossGoodPercent
// and the median below LatencyGoodMs, and has stayed so for one window length (its seconds and
// at least minSamples measurements). While a run of failures is under way nothing is judged:
// it is either loss (known at the next reply) or an outage.
//
// Measuring switched off and another host start afresh: no message for what was before.
// Owned by LineAlerts (window) and by the headless program; one thread.
#pragma once

#include "LineQualityOptions.h"
#include "LineState.h"
#include "LossWindow.h"
#include "alerts/ReachabilityWatch.h"
#include "monitor/MeasurementOutcome.h"

#include <QDateTime>

enum class QualityChange { Unchanged, WentBad, WentGood };

struct LineChange {
    ReachabilityChange reach; // "antwortet nicht" / "antwortet wieder"
    QualityChange quality = QualityChange::Unchanged;
    // Whether the user hears of a quality change: as for the down/up rule, only while
    // notifications are on, and a return only after an announced "schlecht".
    bool announceQuality = false;
    WindowFigures figures;    // the window at this measurement
    qint64 windowSeconds = 0; // the time the window covers (its span and one interval)
    bool byLoss = false;      // WentBad: the loss is at or above its threshold
    bool byLatency = false;   // WentBad: the median is at or above its threshold
    qint64 badSeconds = 0;    // WentGood: how long it was "schlecht"
    QDateTime badSince;       // WentGood: when it turned "schlecht"

    bool Any() const {
        return reach.kind != Reachability::Unchanged || quality != QualityChange::Unchanged;
    }
};

class LineWatch {
public:
    LineWatch();
    void SetOptions(const LineQualityOptions& options);
    const LineQualityOptions& Options() const { return options_; }
    // 0 switches the messages off; the states still change (see ReachabilityWatch).
    void SetNotifyAfter(qint32 count) { reach_.SetNotifyAfter(count); }
    qint32 NotifyAfter() const { return reach_.NotifyAfter(); }

    LineChange Feed(const MeasurementOutcome& outcome);
    // Measuring switched off: the window, a down state and a "schlecht" are forgotten.
    void Forget();

    LineState State() const;
    bool IsDown() const { return reach_.IsDown(); }
    // While "antwortet nicht": the first measurement without a reply of the outage.
    QDateTime DownSince() const { return reach_.IsDown() ? reach_.FirstFailure() : QDateTime(); }
    WindowFigures Figures() const { return window_.Figures(); }

private:
    void Judge(const QDateTime& now, LineChange& change);

    LineQualityOptions options_;
    ReachabilityWatch reach_;
    LossWindow window_;
    QString host_;
    bool bad_ = false;
    bool badAnnounced_ = false;
    QDateTime badSince_;
    QDateTime goodSince_; // invalid while the figures are not good
    qint32 goodCount_ = 0;
};
