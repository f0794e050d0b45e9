// What the tray and the desktop tell the user about the host: the host alerts with their
// notifier (desktop service, balloon as fallback), the tray icon's picture and tool tip after
// every measurement (four pictures of one motif: answering, "schlecht", not answering, measuring
// off; while down the tip names the host and since when, while "schlecht" the loss), and the
// tray menu with the NotifyAfter setting behind its "Benachrichtigungen" item. Application makes
// it after the window, feeds it every outcome of the ping cycle and calls LoadSettings in the
// start sequence. Window's thread only.
#pragma once

#include "DesktopNotifier.h"
#include "TrayBalloonNotifier.h"
#include "TrayMenu.h"
#include "monitor/MeasurementOutcome.h"
#include "monitor/MonitorState.h"
#include "quality/LineAlerts.h"

#include <QIcon>
#include <QObject>

class Form1;
class ProfileAccess;
class TrayModule;

class TrayAlerts final : public QObject {
    Q_OBJECT
public:
    // iconFolder: where a file of the program's icon may lie for the notification service.
    TrayAlerts(Form1& form, TrayModule& tray, MonitorState& state, ProfileAccess& profile,
               const QString& iconFolder, DesktopNotifier::BusConnector connectBus = {});
    ~TrayAlerts() override;

    // Reads NotifyAfter and the line states' thresholds from the settings file (after
    // LoadSettings has named it).
    void LoadSettings();
    // One finished measurement, from the ping cycle's outcome listener.
    void Measured(const MeasurementOutcome& outcome);

    // The user's choice from the menu: off writes 0, on the last count other than 0 (or the
    // default). Nothing else writes the key.
    void SwitchNotifications(bool on);

    LineAlerts& Alerts() { return alerts_; }
    TrayMenu& Menu() { return menu_; }
    DesktopNotifier& Desktop() { return desktop_; }
    bool ShowsDown() const { return shown_ == Shown::Down; }
    bool ShowsMeasuringOff() const { return shown_ == Shown::Off; }
    LineState ShownState() const {
        return shown_ == Shown::Down  ? LineState::Down
               : shown_ == Shown::Bad ? LineState::Bad
                                      : LineState::Good;
    }

private:
    enum class Shown { Up, Bad, Down, Off };
    void MeasuringSwitched();
    void ShowOnTray(Shown state, const QString& tip);

    TrayModule& tray_;
    MonitorState& state_;
    ProfileAccess& profile_;
    QIcon upIcon_;
    QIcon downIcon_;
    QIcon badIcon_;
    QIcon offIcon_;
    TrayBalloonNotifier balloon_;
    DesktopNotifier desktop_;
    LineAlerts alerts_;
    TrayMenu menu_;
    qint32 lastCount_;
    QString shownTip_;
    Shown shown_ = Shown::Up; // the start's icon is the program's own
    QString downHost_;        // while down: the host and its first failure
    QDateTime downSince_;
};
