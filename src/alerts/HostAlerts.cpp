/*
 * Feeds each outcome to the down/up rule and, for an announced change, sends the notifier an alert
 * with texts from AlertTexts.
 */
#include "HostAlerts.h"

#include "AlertTexts.h"

ReachabilityChange HostAlerts::Measured(const MeasurementOutcome& outcome) {
    const ReachabilityChange change = watch_.Feed(outcome);
    // The caller gets the change even when nothing is announced.
    if (!change.announce)
        return change;
    HostAlert alert;
    alert.host = change.host;
    // Episode stays 0, so each alert is its own.
    if (change.kind == Reachability::WentDown) {
        alert.kind = HostAlertKind::WentDown;
        alert.summary = DownSummary(change.host);
        alert.body = DownBody(change.firstFailure, change.time, change.lastStatusText);
    } else {
        alert.kind = HostAlertKind::CameBack;
        alert.summary = BackSummary(change.host);
        alert.body = BackBody(change.downSeconds, change.roundTripMs);
    }
    notifier_.Notify(alert);
    return change;
}
