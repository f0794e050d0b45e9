// The messages about the line: every finished measurement goes through the line states, and a
// change the user is to hear of goes to the notifier with its texts ("antwortet nicht",
// "antwortet wieder", "– 23 % Verlust in den letzten 5 Minuten", "wieder gut nach …").
// TrayAlerts feeds it from the ping cycle's outcome listener and tells it when measuring is
// switched off; window's thread only.
#pragma once

#include "LineWatch.h"
#include "alerts/Notifier.h"

#include <QList>

class LineAlerts {
public:
    explicit LineAlerts(Notifier& notifier) : notifier_(notifier) {}

    void SetOptions(const LineQualityOptions& options) { watch_.SetOptions(options); }
    // 0 switches the messages off (see ReachabilityWatch::SetNotifyAfter).
    void SetNotifyAfter(qint32 count) { watch_.SetNotifyAfter(count); }
    qint32 NotifyAfter() const { return watch_.NotifyAfter(); }

    // One finished measurement; returns what changed (already passed on to the notifier).
    LineChange Measured(const MeasurementOutcome& outcome);
    // Measuring switched off: the states are forgotten.
    void MeasuringStopped() { watch_.Forget(); }

    const LineWatch& Watch() const { return watch_; }
    LineState State() const { return watch_.State(); }
    bool IsDown() const { return watch_.IsDown(); }

private:
    Notifier& notifier_;
    LineWatch watch_;
};

// The messages of one change, in the order they happened (at most one of each kind). Those not
// to be announced (notifications off) are left out unless `all` asks for every change of
// state, as the headless status lines do.
QList<HostAlert> AlertsOf(const QString& host, const LineChange& change, bool all = false);
