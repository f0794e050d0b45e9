/*
 * Shows a host alert as a balloon on the tray icon, a warning for going down or bad and
 * information otherwise, for ten seconds.
 */
#include "TrayBalloonNotifier.h"

#include "NI_Private.h"

#include <QSystemTrayIcon>

void TrayBalloonNotifier::Notify(const HostAlert& alert) {
    QSystemTrayIcon* icon = tray_.Icon();
    if (!icon)
        return;
    icon->showMessage(alert.summary, alert.body,
                      alert.kind == HostAlertKind::WentDown || alert.kind == HostAlertKind::WentBad
                          ? QSystemTrayIcon::Warning
                          : QSystemTrayIcon::Information,
                      kBalloonMs);
}
