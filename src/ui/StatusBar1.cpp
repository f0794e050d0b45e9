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
    blankTimer_.setSingleShot(true);
    blankTimer_.setInterval(kBlankShownAfter);
    connect(&blankTimer_, &QTimer::timeout, this, &StatusBar1::ShowText);
}

void StatusBar1::SetText(const QString& text) {
    // Painted when the window's thread is back in its event loop (painting inside this call cost
    // a wait for the display server twice a measurement). The blank of a measurement that has
    // just started waits a little longer: most outcomes come within a few milliseconds and take
    // its place, and an outcome equal to the text on screen (the same reply time as before)
    // leaves the panel alone, as QLabel repaints only for a new text.
    text_ = text;
    if (text.isEmpty()) {
        if (!blankTimer_.isActive())
            blankTimer_.start();
        return;
    }
    ShowText();
}

void StatusBar1::ShowText() {
    blankTimer_.stop();
    textPanel_->setText(text_);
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
