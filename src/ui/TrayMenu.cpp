#include "TrayMenu.h"

#include "Form1.h"
#include "NI_Private.h"

#include <QAction>
#include <QCheckBox>

namespace {
void MirrorBox(QAction& item, QCheckBox& box) {
    item.setChecked(box.isChecked());
    QObject::connect(&item, &QAction::triggered, &box, [&box](bool on) { box.setChecked(on); });
    QObject::connect(&box, &QCheckBox::toggled, &item, &QAction::setChecked);
}
} // namespace

TrayMenu::TrayMenu(Form1& form, TrayModule& tray,
                   std::function<void(bool on)> notificationsSwitched) {
    menu_.setTitle(QStringLiteral("Echolotse"));
    showWindow_ = menu_.addAction(QStringLiteral("Fenster anzeigen"));
    history_ = menu_.addAction(QStringLiteral("Verlauf…"));
    path_ = menu_.addAction(QStringLiteral("Strecke…"));
    measuring_ = menu_.addAction(QStringLiteral("Messung ein"));
    measuring_->setCheckable(true);
    notifications_ = menu_.addAction(QStringLiteral("Benachrichtigungen"));
    notifications_->setCheckable(true);
    autostart_ = menu_.addAction(QStringLiteral("Mit der Anmeldung starten"));
    autostart_->setCheckable(true);
    menu_.addSeparator();
    quit_ = menu_.addAction(QStringLiteral("Beenden"));

    connect(showWindow_, &QAction::triggered, this, [&tray] { tray.ShowMainWindow(); });
    // The item sets the box, and the box's notification switches measuring, exactly as a
    // click on the box would; the box's every change (click, code, menu) sets the item.
    MirrorBox(*measuring_, *form.DoPinkChk());
    // The same for start at login: the box's notification writes or removes the entry; the
    // start sequence's SyncAutostartBox sets the box, and with it the item.
    MirrorBox(*autostart_, *form.AutoStartChk());
    connect(notifications_, &QAction::triggered, this, std::move(notificationsSwitched));
    connect(quit_, &QAction::triggered, &form, [&form] { form.Unload(kUnloadByProgram); });
}

TrayMenu::~TrayMenu() = default;
