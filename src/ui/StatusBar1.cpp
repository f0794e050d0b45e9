#include "StatusBar1.h"

#include "PanelFormats.h"
#include "StatusTextPanel.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLocale>

namespace {
QLabel* MakePanel(QWidget* parent) {
    auto* panel = new QLabel(parent);
    panel->setTextFormat(Qt::PlainText); // a status text with "<" stays literal
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setContentsMargins(1, 0, 1, 0);
    return panel;
}
} // namespace

StatusBar1::StatusBar1(QWidget* parent)
    : QStatusBar(parent), timePanel_(MakePanel(this)), datePanel_(MakePanel(this)),
      textPanel_(MakePanel(this)), textHolder_(new StatusTextPanel(textPanel_, 96, this)) {
    setSizeGripEnabled(false);
    timePanel_->setFixedWidth(kTimePanelWidth);
    timePanel_->setAlignment(Qt::AlignCenter);
    datePanel_->setFixedWidth(kDatePanelWidth);
    datePanel_->setAlignment(Qt::AlignCenter);
    addWidget(timePanel_);
    addWidget(datePanel_);
    addWidget(textHolder_, 1);
    RefreshClock();
    clockTimer_.setInterval(1000);
    connect(&clockTimer_, &QTimer::timeout, this, &StatusBar1::RefreshClock);
    clockTimer_.start();
}

void StatusBar1::SetText(const QString& text) {
    textPanel_->setText(text);
    // Painted now, not when the event loop gets round to it: the blank at a measurement's start
    // is on screen while the measurement waits, even if its outcome arrives a moment later.
    if (textPanel_->isVisible())
        textPanel_->repaint();
}

void StatusBar1::FollowTimer(QTimer& timer) {
    clockTimer_.stop();
    connect(&timer, &QTimer::timeout, this, &StatusBar1::RefreshClock);
}

void StatusBar1::RefreshClock() {
    // Every time zone differs from UTC by whole minutes, so the local minute (and the date)
    // changes only when the minute since the epoch does; that is cheap to ask every second.
    const qint64 minute = QDateTime::currentMSecsSinceEpoch() / 60000;
    if (minute == shownMinute_)
        return;
    shownMinute_ = minute;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    timePanel_->setText(locale.toString(now.time(), ShortTimeFormat(locale)));
    datePanel_->setText(locale.toString(now.date(), ShortDateFormat(locale)));
}
