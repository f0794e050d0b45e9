/*
 * Turns each ping outcome into the tray icon's picture and tip and into host alerts. Measured
 * feeds LineAlerts, remembers host and first failure when it reports WentDown, and picks one of
 * four icons from the line state. Switching measuring off or loading settings with measuring off
 * shows the off icon. ShowOnTray remembers the last picture and tip, so an equal state sends
 * nothing to the tray. SwitchNotifications keeps the menu item and the NotifyAfter key in step and
 * restores the last count above 0.
 */
#include "TrayAlerts.h"

#include "Form1.h"
#include "NI_Private.h"
#include "UiResources.h"
#include "alerts/AlertTexts.h"
#include "alerts/NotifyAfterSetting.h"
#include "quality/LineTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>

namespace {
const QString kProgramName = QStringLiteral("Echolotse");

// The name is appended without a separator, so folder must end in one; a missing file gives an
// empty string.
QString IconFile(const QString& folder) {
    const QString path = folder + QStringLiteral("echolotse.svg");
    return QFile::exists(path) ? path : QString();
}
} // namespace

// The comma expression registers the compiled-in pictures before the first QIcon is made; upIcon_
// is declared first, so the other icons find them too. desktop_, alerts_ and menu_ use earlier
// members, so the declaration order must stay.
TrayAlerts::TrayAlerts(Form1& form, TrayModule& tray, MonitorState& state, ProfileAccess& profile,
                       const QString& iconFolder, DesktopNotifier::BusConnector connectBus)
    : tray_(tray), state_(state), profile_(profile),
      upIcon_((EnsureUiResources(), QIcon(QStringLiteral(":/icons/echolotse.svg")))),
      downIcon_(QStringLiteral(":/icons/echolotse-down.svg")),
      badIcon_(QStringLiteral(":/icons/echolotse-bad.svg")),
      offIcon_(QStringLiteral(":/icons/echolotse-off.svg")), balloon_(tray),
      desktop_(balloon_, upIcon_, IconFile(iconFolder), std::move(connectBus)), alerts_(desktop_),
      menu_(form, tray, [this](bool on) { SwitchNotifications(on); }),
      lastCount_(kDefaultNotifyAfter) {
    tray_.SetContextMenu(menu_.Menu());
    // Reflects the count LineAlerts starts with, until LoadSettings reads the file.
    menu_.NotificationsItem()->setChecked(alerts_.NotifyAfter() > 0);
    // After the scheduler's own handling of the box: MeasuringOn is already the new state.
    connect(form.DoPinkChk(), &QCheckBox::toggled, this, [this] { MeasuringSwitched(); });
}

TrayAlerts::~TrayAlerts() = default;

void TrayAlerts::LoadSettings() {
    const qint32 count = ReadNotifyAfter(profile_);
    alerts_.SetNotifyAfter(count);
    alerts_.SetOptions(ReadLineQualityOptions(profile_));
    // lastCount_ takes only counts above 0, so a file holding 0 leaves the earlier count for a
    // later switch on.
    if (count > 0)
        lastCount_ = count;
    menu_.NotificationsItem()->setChecked(count > 0);
    // The start sequence has decided by now whether measuring runs (PingOnStartup).
    if (!state_.MeasuringOn)
        ShowOnTray(Shown::Off, MeasuringOffToolTipText(kProgramName));
}

void TrayAlerts::SwitchNotifications(bool on) {
    // With lastCount_ at 5, on writes 5 and off writes 0; lastCount_ itself is not changed here.
    const qint32 count = on ? lastCount_ : 0;
    alerts_.SetNotifyAfter(count);
    WriteNotifyAfter(profile_, count);
    menu_.NotificationsItem()->setChecked(on);
}

void TrayAlerts::Measured(const MeasurementOutcome& outcome) {
    // An outcome that arrives after measuring was switched off belongs to no watch any more.
    if (!state_.MeasuringOn)
        return;
    const LineChange change = alerts_.Measured(outcome);
    // Host and time change only on the WentDown transition, so later failed outcomes keep the
    // first failure in the tip.
    if (change.reach.kind == Reachability::WentDown) {
        downHost_ = change.reach.host;
        downSince_ = change.reach.firstFailure;
    }
    const LineState state = alerts_.State();
    // The tip measures the time down from the first failure to this outcome's time.
    if (state == LineState::Down)
        ShowOnTray(Shown::Down, DownToolTipText(kProgramName, downHost_, downSince_, outcome.time,
                                                kTrayTipMaxChars));
    else
        ShowOnTray(state == LineState::Bad ? Shown::Bad : Shown::Up,
                   TrayToolTipText(
                       kProgramName, outcome.statusText,
                       LineStateNote(state, alerts_.Watch().Figures(), alerts_.Watch().Options())));
}

void TrayAlerts::MeasuringSwitched() {
    // Switched on, the icon leaves the off state at once, before any outcome arrives.
    if (state_.MeasuringOn) {
        ShowOnTray(Shown::Up, kProgramName);
        return;
    }
    // Alerts are told first so that the watch ends before the off icon shows.
    alerts_.MeasuringStopped();
    ShowOnTray(Shown::Off, MeasuringOffToolTipText(kProgramName));
}

void TrayAlerts::ShowOnTray(Shown state, const QString& tip) {
    // An unchanged state and tip send nothing to the tray.
    if (state == shown_ && tip == shownTip_)
        return;
    shown_ = state;
    shownTip_ = tip;
    const QIcon& icon = state == Shown::Down  ? downIcon_
                        : state == Shown::Bad ? badIcon_
                        : state == Shown::Off ? offIcon_
                                              : upIcon_;
    tray_.NotifyTrayIcon(kNimModify, 0, icon, tip);
}
