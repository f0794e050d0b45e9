/*
 * Turns a LineChange into the host's messages and, for live measurements, passes each of them to
 * the notifier.
 */
#include "LineAlerts.h"

#include "LineTexts.h"
#include "alerts/AlertTexts.h"

QList<HostAlert> AlertsOf(const QString& host, const LineChange& change, bool all) {
    QList<HostAlert> alerts;
    const ReachabilityChange& reach = change.reach;
    // Reach holds a single kind and quality a single value, so one change yields at most two
    // messages: down or back first, then bad or good.
    if ((all || reach.announce) && reach.kind == Reachability::WentDown)
        alerts.append({HostAlertKind::WentDown, host, DownSummary(host),
                       DownBody(reach.firstFailure, reach.time, reach.lastStatusText)});
    if ((all || reach.announce) && reach.kind == Reachability::CameBack)
        alerts.append(
            {HostAlertKind::CameBack, host, BackSummary(host),
             BackBody(reach.downSeconds, reach.roundTripMs) +
                 (change.stillBad ? QStringLiteral("\nDie Leitung bleibt schlecht.") : QString())});
    if ((all || change.announceQuality) && change.quality == QualityChange::WentBad)
        alerts.append({HostAlertKind::WentBad, host, BadSummary(host, change), BadBody(change)});
    if ((all || change.announceQuality) && change.quality == QualityChange::WentGood)
        alerts.append({HostAlertKind::WentGood, host, GoodSummary(host, change),
                       GoodBody(change, reach.time)});
    // Every message of the change carries the change's episode.
    for (HostAlert& alert : alerts)
        alert.episode = change.episode;
    return alerts;
}

LineChange LineAlerts::Measured(const MeasurementOutcome& outcome) {
    // The watch takes the outcome first. AlertsOf is called with all left false, so only changes
    // meant to be announced reach the notifier.
    const LineChange change = watch_.Feed(outcome);
    for (const HostAlert& alert : AlertsOf(outcome.host, change))
        notifier_.Notify(alert);
    return change;
}
