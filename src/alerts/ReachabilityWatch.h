// The down/up rule behind the host alerts: counts the measurements in a row that got no reply
// (a failed lookup, a time-out and every other non-zero status alike) and says when the host
// went down (the Nth of them) and when it came back (the first reply after that). Nothing in
// between: a host that stays down is reported once. Used by HostAlerts on the window's thread.
#pragma once

#include "monitor/MeasurementOutcome.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

enum class Reachability { Unchanged, WentDown, CameBack };

struct ReachabilityChange {
    Reachability kind = Reachability::Unchanged;
    // Whether the user hears of it: a down state is announced when notifications are on at
    // that moment; the return only when its down state was announced and they are still on.
    bool announce = false;
    QString host;
    QDateTime firstFailure;  // the first measurement of the streak without a reply
    QString lastStatusText;  // WentDown: the status text of the Nth failure
    qint64 downSeconds = 0;  // CameBack: from the first failure to the reply, s
    qint32 roundTripMs = -1; // CameBack: the reply's round trip, ms
    QDateTime time;          // the outcome's time
};

class ReachabilityWatch {
public:
    // count > 0: the host is down after that many failures in a row and the user is told.
    // 0: notifications are off; the host still counts as down after kSilentDownAfter failures,
    // so that the tray icon can show it, but nothing is announced.
    void SetNotifyAfter(qint32 count);
    qint32 NotifyAfter() const { return notifyAfter_; }

    // runNeeded: a longer run of failures that the host must reach before it counts as down
    // (the line states ask for one while the line loses echoes anyway); 0 for none.
    ReachabilityChange Feed(const MeasurementOutcome& outcome, qint32 runNeeded = 0);
    // Measuring was switched off: the streak and a down state are forgotten. The first reply
    // after measuring is switched on again is no return (nobody watched in between).
    void Forget();

    bool IsDown() const { return down_; }
    qint32 FailuresInRow() const { return failures_; }
    // The first measurement of the current streak without a reply (invalid without one).
    QDateTime FirstFailure() const { return failures_ > 0 ? firstFailure_ : QDateTime(); }

    static constexpr qint32 kSilentDownAfter = 3;

    bool operator==(const ReachabilityWatch&) const = default;

private:
    qint32 DownAfter() const { return notifyAfter_ > 0 ? notifyAfter_ : kSilentDownAfter; }

    qint32 notifyAfter_ = 3;
    qint32 failures_ = 0;
    bool down_ = false;
    bool announced_ = false;
    QString host_;
    QDateTime firstFailure_;
};
