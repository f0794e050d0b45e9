// The tray icon's menu, opened by a right click on the icon: "Fenster anzeigen", "Verlauf…"
// (the history window, opened by whoever listens to HistoryItem), "Strecke…" (the path window,
// likewise through PathItem), "Messung ein"
// (a check item that mirrors the on/off box and drives it as a click on the box does),
// "Benachrichtigungen" (a check item for notifications on or off), "Mit der Anmeldung starten"
// (a check item that mirrors the out-of-sight autostart box and drives it through the box's
// own click notification) and "Beenden" (the same unload as the window's quit button). TrayAlerts
// builds it and hands it to the tray module.
#pragma once

#include <QMenu>
#include <QObject>

#include <functional>

class Form1;
class QAction;
class TrayModule;

class TrayMenu final : public QObject {
    Q_OBJECT
public:
    // notificationsSwitched: the user's choice from the "Benachrichtigungen" item.
    TrayMenu(Form1& form, TrayModule& tray, std::function<void(bool on)> notificationsSwitched);
    ~TrayMenu() override;

    QMenu* Menu() { return &menu_; }
    QAction* ShowWindowItem() const { return showWindow_; }
    QAction* HistoryItem() const { return history_; }
    QAction* PathItem() const { return path_; }
    QAction* MeasuringItem() const { return measuring_; }
    QAction* NotificationsItem() const { return notifications_; }
    QAction* AutostartItem() const { return autostart_; }
    QAction* QuitItem() const { return quit_; }

private:
    QMenu menu_;
    QAction* showWindow_ = nullptr;
    QAction* history_ = nullptr;
    QAction* path_ = nullptr;
    QAction* measuring_ = nullptr;
    QAction* notifications_ = nullptr;
    QAction* autostart_ = nullptr;
    QAction* quit_ = nullptr;
};
