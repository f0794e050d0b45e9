// The decision logic of the tray icon, free of any display: the icon record with its cut tool
// tip, the rule for the tray's callback message, and which mouse messages an activation of
// the tray icon stands for. NI_Private's TrayModule builds on it; tests call it directly.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QtGlobal>

inline constexpr quint32 kWmUser = 1024;       // the tray callback message
inline constexpr quint32 kWmLButtonDown = 513; // left button pressed over the icon
inline constexpr quint32 kWmLButtonUp = 514;
inline constexpr quint32 kWmLButtonDblClk = 515;
inline constexpr quint32 kWmRButtonDown = 516;
inline constexpr quint32 kWmRButtonUp = 517;
inline constexpr quint32 kWmRButtonDblClk = 518;
inline constexpr quint32 kWmMButtonDown = 519;
inline constexpr quint32 kWmMButtonUp = 520;

inline constexpr quint32 kNimAdd = 0;
inline constexpr quint32 kNimModify = 1;
inline constexpr quint32 kNimDelete = 2;

inline constexpr quint32 kNifMessage = 1;
inline constexpr quint32 kNifIcon = 2;
inline constexpr quint32 kNifTip = 4;

inline constexpr qsizetype kTrayTipMaxChars = 63;

// The icon record, filled completely for every call.
struct NotifyIconData {
    quint32 cbSize = 88;
    QPointer<QObject> hWnd; // the hooked window, which receives the callback events
    quint32 uID = 0;
    quint32 uFlags = kNifMessage | kNifIcon | kNifTip;
    quint32 uCallbackMessage = kWmUser;
    QIcon hIcon;
    QString szTip; // at most kTrayTipMaxChars characters
};

// The first 63 characters of the tip; a character made of two UTF-16 units is never split.
QString CutTrayTip(const QString& tip);

NotifyIconData FillNotifyIconData(QObject* window, quint32 id, const QIcon& icon,
                                  const QString& tip);

// What the window does with a tray callback whose lParam is the given mouse message: only a
// left-button press shows the main window.
enum class TrayAction { ShowMainWindow, Nothing };
TrayAction TrayCallbackAction(quint32 lParam);

// The mouse messages an activation of the tray icon stands for, in their order: a click is a
// left press then release, a double click 515, the context request a right press and release,
// a middle click a middle press and release.
QList<quint32> ActivationMessages(QSystemTrayIcon::ActivationReason reason);
