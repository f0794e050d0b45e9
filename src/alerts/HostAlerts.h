// Host alerts: every finished measurement goes through the down/up rule, and a change the user
// is to hear of goes to the notifier with its texts. Application feeds it from the ping cycle's
// outcome listener and tells it when measuring is switched on or off; window's thread only.
#pragma once

#include "Notifier.h"
#include "ReachabilityWatch.h"

class HostAlerts {
public:
    explicit HostAlerts(Notifier& notifier) : notifier_(notifier) {}

    // 0 switches the notifications off (see ReachabilityWatch::SetNotifyAfter).
    void SetNotifyAfter(qint32 count) { watch_.SetNotifyAfter(count); }
    qint32 NotifyAfter() const { return watch_.NotifyAfter(); }

    // One finished measurement; returns what changed (already passed on to the notifier).
    ReachabilityChange Measured(const MeasurementOutcome& outcome);
    // Measuring switched off: the streak and a down state are forgotten.
    void MeasuringStopped() { watch_.Forget(); }

    bool IsDown() const { return watch_.IsDown(); }

private:
    Notifier& notifier_;
    ReachabilityWatch watch_;
};
