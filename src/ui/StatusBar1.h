// The main window's status bar: a time panel (33 px), a date panel (60 px) and the status
// text panel (the rest). It keeps time and date current itself; the ping cycle writes the
// text panel through the StatusLine interface (SetStatusText).
#pragma once

#include "monitor/StatusLine.h"

#include <QStatusBar>
#include <QTimer>

class QLabel;
class StatusTextPanel;

inline constexpr int kTimePanelWidth = 33;   // px
inline constexpr int kDatePanelWidth = 60;   // px
inline constexpr int kBlankShownAfter = 100; // ms

class StatusBar1 final : public QStatusBar, public StatusLine {
    Q_OBJECT
public:
    explicit StatusBar1(QWidget* parent);

    // The panel shows a text when it differs from the one on screen. A blank (a measurement
    // has started) is shown only when no outcome has followed it within kBlankShownAfter: a
    // quick outcome costs one paint instead of two, and none when it is the text on screen.
    void SetText(const QString& text) override;
    // The status text last set, the blank included, whether shown yet or not.
    const QString& Text() const { return text_; }

    QLabel* TimePanel() const { return timePanel_; }
    QLabel* DatePanel() const { return datePanel_; }
    QLabel* TextPanel() const { return textPanel_; }
    // Shows the current time and date in the first two panels; does nothing while the minute
    // shown is still the current one (the panels show hours and minutes).
    void RefreshClock();
    // Refreshes the clock on every firing of the window's one-second timer instead of a timer
    // of its own, so the window's thread wakes once a second, not twice.
    void FollowTimer(QTimer& timer);

private:
    void ShowText();

    QLabel* timePanel_;
    QLabel* datePanel_;
    QLabel* textPanel_;
    StatusTextPanel* textHolder_;
    QTimer clockTimer_;
    QString text_;
    QTimer blankTimer_;       // runs while a blank waits for its outcome
    qint64 shownMinute_ = -1; // minutes since the epoch that the clock panels show
};
