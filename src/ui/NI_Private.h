// The tray icon and the main window's hook. HookWindow puts an event filter on the window
// that sees every event of the window: the tray's callback events go to TrayWindowProc and
// stop there, every other event goes on unchanged to the window's own handling. The icon is a
// QSystemTrayIcon; its activations arrive at the hooked window as callback events. Form1's
// start and unload call it; Application owns the one instance.
#pragma once

#include "NI_Records.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray callback as it arrives at the hooked window: message 1024, the icon's id as
// wParam and the mouse message as lParam.
class TrayCallbackEvent final : public QEvent {
public:
    TrayCallbackEvent(quint32 message, quint32 wParam, quint32 lParam);
    static QEvent::Type EventType();

    quint32 Message() const { return message_; }
    quint32 WParam() const { return wParam_; }
    quint32 LParam() const { return lParam_; }

private:
    quint32 message_;
    quint32 wParam_;
    quint32 lParam_;
};

class TrayModule final : public QObject {
    Q_OBJECT
public:
    TrayModule();
    ~TrayModule() override;

    // Remembers the window and installs the hook; the previous handling of its events is
    // the window's own event().
    void HookWindow(QWidget* window);
    // Removes the hook; from then on no event passes through TrayWindowProc.
    void UnhookWindow();
    void AddTrayIcon(quint32 id, const QIcon& icon, const QString& tip);
    void RemoveTrayIcon(quint32 id);
    // kNimAdd, kNimModify or kNimDelete with a freshly filled record; failures are ignored.
    void NotifyTrayIcon(quint32 message, quint32 id, const QIcon& icon, const QString& tip);
    // The hook's handling of one event of the window. A tray callback (message 1024) is
    // handled here and gives 0; any other event goes to the window's own event(), whose
    // result (1 handled, 0 not) is returned. The installed hook lets Qt deliver those other
    // events itself, so that filters installed before it still see them.
    qint32 TrayWindowProc(QObject* window, QEvent* event);
    // Shows the hooked window again and brings it to the front.
    void ShowMainWindow();
    // The menu that a right click on the icon opens (now and for an icon added later); the
    // callback events of the click still reach TrayWindowProc, which does nothing with them.
    void SetContextMenu(QMenu* menu);

    QWidget* HookedWindow() const { return hookedWindow_; }
    bool IsHooked() const { return hooked_; }
    // The record of the last NotifyTrayIcon call, and the icon it made (none after delete).
    const NotifyIconData& LastRecord() const { return lastRecord_; }
    QSystemTrayIcon* Icon() const { return icon_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated(int reason);

    QPointer<QWidget> hookedWindow_;
    bool hooked_ = false;
    NotifyIconData lastRecord_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QPointer<QMenu> menu_;
};
