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

QString IconFile(const QString& folder) {
    const QString path = folder + QStringLiteral("echolotse.svg");
    return QFile::exists(path) ? path : QString();
}
} // namespace

TrayAlerts::TrayAlerts(Form1& form, TrayModule& tray, MonitorState& state, ProfileAccess& profile,
                       const QString& iconFolder, DesktopNotifier::BusConnector connectBus)
    : tray_(tray), state_(state), profile_(profile),
      upIcon_((EnsureUiResources(), QIcon(QStringLiteral(":/icons/echolotse.svg")))),
      downIcon_(QStringLiteral(":/icons/echolotse-down.svg")),
      badIcon_(QStringLiteral(":/icons/echolotse-bad.svg")), balloon_(tray),
      desktop_(balloon_, upIcon_, IconFile(iconFolder), std::move(connectBus)), alerts_(desktop_),
      menu_(form, tray, [this](bool on) { SwitchNotifications(on); }),
      lastCount_(kDefaultNotifyAfter) {
    tray_.SetContextMenu(menu_.Menu());
    menu_.NotificationsItem()->setChecked(alerts_.NotifyAfter() > 0);
    // After the scheduler's own handling of the box: MeasuringOn is already the new state.
    connect(form.DoPinkChk(), &QCheckBox::toggled, this, [this] { MeasuringSwitched(); });
}

TrayAlerts::~TrayAlerts() = default;

void TrayAlerts::LoadSettings() {
    const qint32 count = ReadNotifyAfter(profile_);
    alerts_.SetNotifyAfter(count);
    alerts_.SetOptions(ReadLineQualityOptions(profile_));
    if (count > 0)
        lastCount_ = count;
    menu_.NotificationsItem()->setChecked(count > 0);
}

void TrayAlerts::SwitchNotifications(bool on) {
    const qint32 count = on ? lastCount_ : 0;
    alerts_.SetNotifyAfter(count);
    WriteNotifyAfter(profile_, count);
    menu_.NotificationsItem()->setChecked(on);
}

void TrayAlerts::Measured(const MeasurementOutcome& outcome) {
    // An outcome that arrives after measuring was switched off belongs to no watch any more.
    if (!state_.MeasuringOn)
        return;
    alerts_.Measured(outcome);
    ShowOnTray(outcome.statusText, alerts_.State());
}

void TrayAlerts::MeasuringSwitched() {
    if (state_.MeasuringOn)
        return;
    alerts_.MeasuringStopped();
    ShowOnTray(QString(), LineState::Good);
}

void TrayAlerts::ShowOnTray(const QString& statusText, LineState state) {
    const QString note = LineStateNote(state, alerts_.Watch().Figures(), alerts_.Watch().Options());
    if (statusText == shownText_ && state == shownState_ && note == shownNote_)
        return;
    shownText_ = statusText;
    shownState_ = state;
    shownNote_ = note;
    const QIcon& icon = state == LineState::Down  ? downIcon_
                        : state == LineState::Bad ? badIcon_
                                                  : upIcon_;
    tray_.NotifyTrayIcon(kNimModify, 0, icon, TrayToolTipText(kProgramName, statusText, note));
}
