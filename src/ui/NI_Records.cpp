/*
 * Fills the tray icon record, cuts tool tips to the allowed length and maps activations and
 * callback messages to actions, without touching any display.
 */
#include "NI_Records.h"

QString CutTrayTip(const QString& tip) {
    if (tip.size() <= kTrayTipMaxChars)
        return tip;
    qsizetype length = kTrayTipMaxChars;
    // This is reached only when there are more than 63 units. If indices 62 and 63 form a
    // surrogate pair, the cut moves back by one. For example, an emoji at 62–63 yields a 62-unit
    // tip instead of half a pair.
    if (tip.at(length - 1).isHighSurrogate() && tip.at(length).isLowSurrogate())
        --length;
    return tip.left(length);
}

NotifyIconData FillNotifyIconData(QObject* window, quint32 id, const QIcon& icon,
                                  const QString& tip) {
    NotifyIconData record;
    record.hWnd = window;
    record.uID = id;
    record.hIcon = icon;
    record.szTip = CutTrayTip(tip);
    return record;
}

TrayAction TrayCallbackAction(quint32 lParam) {
    return lParam == kWmLButtonDown ? TrayAction::ShowMainWindow : TrayAction::Nothing;
}

QList<quint32> ActivationMessages(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return {kWmLButtonDown, kWmLButtonUp};
    case QSystemTrayIcon::DoubleClick:
        return {kWmLButtonDblClk};
    case QSystemTrayIcon::Context:
        return {kWmRButtonDown, kWmRButtonUp};
    case QSystemTrayIcon::MiddleClick:
        return {kWmMButtonDown, kWmMButtonUp};
    case QSystemTrayIcon::Unknown:
        break;
    }
    return {};
}
