// The main window's status bar: a time panel (33 px), a date panel (60 px) and the status
// text panel (the rest). It keeps time and date current itself; the ping cycle writes the
// text panel through the StatusLine interface (SetStatusText).
#pragma once

#include "monitor/StatusLine.h"

#include <QStatusBar>
#include <QTimer>

class QLabel;

inline constexpr int kTimePanelWidth = 33; // px
inline constexpr int kDatePanelWidth = 60; // px

class StatusBar1 final : public QStatusBar, public StatusLine {
    Q_OBJECT
public:
    explicit StatusBar1(QWidget* parent);

    void SetText(const QString& text) override;

    QLabel* TimePanel() const { return timePanel_; }
    QLabel* DatePanel() const { return datePanel_; }
    QLabel* TextPanel() const { return textPanel_; }
    // Shows the current time and date in the first two panels.
    void RefreshClock();

private:
    QLabel* timePanel_;
    QLabel* datePanel_;
    QLabel* textPanel_;
    QTimer clockTimer_;
};
