// The line states with hysteresis: every finished measurement goes in, a change of state comes
// out, at most one of each kind per measurement and nothing while the state stays. The same
// machine runs live (fed outcome by outcome) and over the log's rows (LineReplay), so that the
// history lists exactly the outages and bad stretches the live messages told of.
//
// "antwortet nicht" follows the down/up rule (ReachabilityWatch: NotifyAfter failures in a
// row), with one addition: a run of failures is an outage only when it is longer than the
// line's loss makes likely by chance (OutageRun.h). On a clean line that is NotifyAfter, as
// ever; inside a lossy stretch the few failures in a row that loss brings are part of the loss.
// The failures of an outage are kept out of the loss window, so that an outage on a clean line
// never makes it "schlecht" afterwards.
//
// The return is not taken at the first reply: the measurements after it show whether the run
// was an outage or the first failures of a lossy stretch. When the loss after the return makes
// the run likely by chance, the run was loss: the down state becomes "schlecht" (from the run's
// first failure on, the run counted in the loss) and no return is told. Otherwise "antwortet
// wieder" comes once the return is sure: after minSamples measurements or one window length,
// at once for a run longer than the window can explain. Its figures (the first failure, the
// time to the first reply, that reply's round trip) are those of the first reply.
//
// "schlecht": the window holds at least minSamples measurements and its loss is at or above
// LossBadPercent (with two failures at least: one lost echo is no bad line), or its median
// round trip is at or above LatencyBadMs. "gut" again when the loss is below LossGoodPercent
// and the median below LatencyGoodMs, and has stayed so for one window length (its seconds and
// at least minSamples measurements). While a run of failures is under way nothing is judged:
// it is either loss (known at the next reply) or an outage.
//
// An episode is the time from leaving "gut" to being "gut" again; its changes share one
// number, so that the notifier shows one bubble per episode and updates it in place.
//
// Measuring switched off and another host start afresh: no message for what was before.
// Owned by LineAlerts (window), by the headless program and by LineReplay; one thread.
#pragma once

#include "LineQualityOptions.h"
#include "LineState.h"
#include "LossWindow.h"
#include "alerts/ReachabilityWatch.h"
#include "monitor/MeasurementOutcome.h"

#include <QDateTime>

#include <optional>

enum class QualityChange { Unchanged, WentBad, WentGood };

// An outage as the messages tell of it: from its first failure to the end of its last one (the
// last failure's time and interval), and its failures.
struct OutageFacts {
    QDateTime firstFailure;
    QDateTime end;
    qint64 failures = 0;
};

// A stretch of "schlecht": from when it began to when it was "gut" again (or to the end of the
// last measurement, while it lasts), with its measurements and failures (outages left out).
struct BadFacts {
    QDateTime since;
    QDateTime end;
    qint64 measurements = 0;
    qint64 failures = 0;
};

struct LineChange {
    ReachabilityChange reach; // "antwortet nicht" / "antwortet wieder"
    QualityChange quality = QualityChange::Unchanged;
    // Whether the user hears of a quality change: as for the down/up rule, only while
    // notifications are on, and a return only after an announced "schlecht".
    bool announceQuality = false;
    // WentBad: the down state turned out to be the first failures of this lossy stretch.
    bool fromDown = false;
    quint64 episode = 0;      // the episode the change belongs to (0 for none)
    WindowFigures figures;    // the window at this measurement (full only with a change)
    qint64 windowSeconds = 0; // the time the figures cover (their span and one interval)
    bool byLoss = false;      // WentBad: the loss is at or above its threshold
    bool byLatency = false;   // WentBad: the median is at or above its threshold
    qint64 badSeconds = 0;    // WentGood: how long it was "schlecht"
    QDateTime badSince;       // WentBad, WentGood: when it turned "schlecht"
    bool stillBad = false;    // CameBack: the line is "schlecht" after the outage
    std::optional<OutageFacts> outageEnded; // an outage is sure and over
    std::optional<BadFacts> badEnded;       // WentGood: the stretch that ended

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
    bool IsDown() const { return down_.has_value(); }
    // While "antwortet nicht": the first measurement without a reply of the outage.
    QDateTime DownSince() const { return down_ ? down_->firstFailure : QDateTime(); }
    WindowFigures Figures() const { return window_.Figures(); }

    // The outage under way (a return not yet sure counts as over at its first reply).
    std::optional<OutageFacts> OpenOutage() const;
    // The bad stretch under way, up to end.
    std::optional<BadFacts> OpenBad(const QDateTime& end) const;

    bool operator==(const LineWatch&) const = default;

private:
    struct Down {
        QDateTime firstFailure;
        QDateTime end; // of the last failure
        qint32 failures = 0;
        qint32 cap = 0; // the longest run the window could explain when it went down
        bool announced = false;
        bool returning = false; // a reply came; whether it is a return is not yet sure
        QDateTime firstReply;
        qint32 replyMs = -1;
        qint64 downSeconds = 0;
        qint32 probation = 0; // measurements since the first reply
        qint32 probationFailures = 0;
        bool operator==(const Down&) const = default;
    };

    void FeedUp(const MeasurementOutcome& outcome, bool reply, LineChange& change);
    void FeedDown(const MeasurementOutcome& outcome, bool reply, LineChange& change);
    // The run that makes an outage now, and the most the window can ask for (its cap).
    qint32 RunNeeded(const MeasurementOutcome& outcome, qint32& cap) const;
    void WentDown(const MeasurementOutcome& outcome, const ReachabilityChange& reach, qint32 cap,
                  LineChange& change);
    void Decide(const MeasurementOutcome& outcome, LineChange& change);
    void Confirm(const MeasurementOutcome& outcome, LineChange& change);
    void Retract(const MeasurementOutcome& outcome, LineChange& change);
    void Judge(const QDateTime& now, LineChange& change);
    void CountBad(qint64 measurements, qint64 failures);
    void BeginEpisode();

    LineQualityOptions options_;
    ReachabilityWatch reach_;
    LossWindow window_;
    QString host_;
    std::optional<Down> down_;
    bool bad_ = false;
    bool badAnnounced_ = false;
    QDateTime badSince_;
    qint64 badMeasurements_ = 0;
    qint64 badFailures_ = 0;
    QDateTime goodSince_; // invalid while the figures are not good
    qint32 goodCount_ = 0;
    bool inEpisode_ = false;
    quint64 episodes_ = 0;
};
