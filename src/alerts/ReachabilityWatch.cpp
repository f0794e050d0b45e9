#include "ReachabilityWatch.h"

#include <limits>

namespace {
// Counted in the whole seconds that the texts and the log show (14:05:09 to 14:05:15 is 6 s,
// whatever the milliseconds); never below 0 when the clock was set back.
qint64 DownSeconds(const QDateTime& from, const QDateTime& to) {
    if (!from.isValid() || !to.isValid())
        return 0;
    return qMax<qint64>(0, to.toSecsSinceEpoch() - from.toSecsSinceEpoch());
}
} // namespace

void ReachabilityWatch::SetNotifyAfter(qint32 count) {
    notifyAfter_ = count < 0 ? 0 : count;
}

void ReachabilityWatch::Forget() {
    failures_ = 0;
    down_ = false;
    announced_ = false;
    host_.clear();
    firstFailure_ = QDateTime();
}

ReachabilityChange ReachabilityWatch::Feed(const MeasurementOutcome& outcome, qint32 runNeeded) {
    // Another host is another story: what was known of the old one does not carry over.
    if (outcome.host != host_) {
        Forget();
        host_ = outcome.host;
    }
    ReachabilityChange change;
    change.host = outcome.host;
    change.time = outcome.time;
    if (outcome.GotReply()) {
        if (down_) {
            change.kind = Reachability::CameBack;
            change.announce = announced_ && notifyAfter_ > 0;
            change.firstFailure = firstFailure_;
            change.downSeconds = DownSeconds(firstFailure_, outcome.time);
            change.roundTripMs = outcome.roundTripMs;
        }
        failures_ = 0;
        down_ = false;
        announced_ = false;
        firstFailure_ = QDateTime();
        return change;
    }
    if (failures_ == 0)
        firstFailure_ = outcome.time;
    if (failures_ < std::numeric_limits<qint32>::max())
        ++failures_;
    if (!down_ && failures_ >= qMax(DownAfter(), runNeeded)) {
        down_ = true;
        announced_ = notifyAfter_ > 0;
        change.kind = Reachability::WentDown;
        change.announce = announced_;
        change.firstFailure = firstFailure_;
        change.lastStatusText = outcome.statusText;
    }
    return change;
}
