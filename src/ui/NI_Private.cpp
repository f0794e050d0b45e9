/*
 * Keeps at most one QSystemTrayIcon and an event filter on one hooked window. HookWindow installs
 * the filter, and NotifyTrayIcon adds, updates or removes the icon from a freshly filled record.
 * Activated turns the icon's activations into mouse messages and posts them to the record's window
 * as TrayCallbackEvents. The filter swallows those and hands them to TrayWindowProc, where only a
 * left press brings the window back. Both windows are held in QPointers, so a deleted window reads
 * as null.
 */
#include "NI_Private.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

TrayCallbackEvent::TrayCallbackEvent(quint32 message, quint32 wParam, quint32 lParam)
    : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

QEvent::Type TrayCallbackEvent::EventType() {
    // The type is registered once, on the first call; every TrayCallbackEvent carries this id, and
    // the filter compares against it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TrayModule::TrayModule() = default;

TrayModule::~TrayModule() {
    if (hooked_)
        UnhookWindow();
}

void TrayModule::HookWindow(QWidget* window) {
    if (hooked_)
        UnhookWindow(); // one hooked window at a time
    hookedWindow_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    hooked_ = true;
}

void TrayModule::UnhookWindow() {
    if (hookedWindow_)
        hookedWindow_->removeEventFilter(this);
    hooked_ = false;
}

void TrayModule::AddTrayIcon(quint32 id, const QIcon& icon, const QString& tip) {
    NotifyTrayIcon(kNimAdd, id, icon, tip);
}

void TrayModule::RemoveTrayIcon(quint32 id) {
    NotifyTrayIcon(kNimDelete, id, QIcon(), QString());
}

void TrayModule::NotifyTrayIcon(quint32 message, quint32 id, const QIcon& icon,
                                const QString& tip) {
    // The record is refilled on every call, even for delete or when nothing changes, so LastRecord
    // reflects the latest call.
    lastRecord_ = FillNotifyIconData(hookedWindow_, id, icon, tip);
    switch (message) {
    case kNimAdd:
        if (icon_)
            return; // the one icon exists already, as the shell would refuse a second add
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
        icon_->setIcon(lastRecord_.hIcon);
        icon_->setToolTip(lastRecord_.szTip);
        if (menu_)
            icon_->setContextMenu(menu_);
        icon_->show();
        return;
    case kNimModify:
        if (!icon_)
            return;
        // The tool tip changes with every measurement, the picture rarely: repaint only that.
        if (icon_->icon().cacheKey() != lastRecord_.hIcon.cacheKey())
            icon_->setIcon(lastRecord_.hIcon);
        if (icon_->toolTip() != lastRecord_.szTip)
            icon_->setToolTip(lastRecord_.szTip);
        return;
    case kNimDelete:
        if (!icon_)
            return;
        icon_->hide();
        icon_.reset();
        return;
    default:
        return;
    }
}

qint32 TrayModule::TrayWindowProc(QObject* window, QEvent* event) {
    if (event->type() == TrayCallbackEvent::EventType()) {
        const auto* callback = static_cast<TrayCallbackEvent*>(event);
        if (callback->Message() == kWmUser) {
            // A Trigger posts a left press and then a release; only the press shows the window,
            // and the release is consumed here without effect.
            if (TrayCallbackAction(callback->LParam()) == TrayAction::ShowMainWindow)
                ShowMainWindow();
            return 0;
        }
    }
    // The window's own handling, as if no hook were there.
    return window->event(event) ? 1 : 0;
}

void TrayModule::ShowMainWindow() {
    QWidget* window = hookedWindow_;
    if (!window)
        return;
    // A minimized window needs showNormal to leave that state; show alone would leave it
    // minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void TrayModule::SetContextMenu(QMenu* menu) {
    menu_ = menu;
    if (icon_)
        icon_->setContextMenu(menu);
}

bool TrayModule::eventFilter(QObject* watched, QEvent* event) {
    if (!hooked_ || watched != hookedWindow_)
        return QObject::eventFilter(watched, event);
    if (event->type() == TrayCallbackEvent::EventType()) {
        TrayWindowProc(watched, event);
        return true; // handled here, never passed on
    }
    // Every other event goes on through Qt's own delivery (filters installed before the hook,
    // then the window's event()), exactly once; the sender gets the window's result.
    return false;
}

void TrayModule::Activated(int reason) {
    // The target is the window stored at the last notify, not necessarily the window hooked now.
    QObject* window = lastRecord_.hWnd;
    if (!window)
        return;
    // An Unknown reason maps to no messages, so nothing is posted.
    const auto messages =
        ActivationMessages(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    for (quint32 lParam : messages)
        QCoreApplication::postEvent(window,
                                    new TrayCallbackEvent(kWmUser, lastRecord_.uID, lParam));
}
