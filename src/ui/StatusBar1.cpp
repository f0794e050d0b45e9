#include "StatusBar1.h"

#include "PanelFormats.h"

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
      textPanel_(MakePanel(this)) {
    setSizeGripEnabled(false);
    timePanel_->setFixedWidth(kTimePanelWidth);
    timePanel_->setAlignment(Qt::AlignCenter);
    datePanel_->setFixedWidth(kDatePanelWidth);
    datePanel_->setAlignment(Qt::AlignCenter);
    textPanel_->setMinimumWidth(96);
    // A long status text must not widen the bar or the window.
    textPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(timePanel_);
    addWidget(datePanel_);
    addWidget(textPanel_, 1);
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

void StatusBar1::RefreshClock() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    timePanel_->setText(locale.toString(now.time(), ShortTimeFormat(locale)));
    datePanel_->setText(locale.toString(now.date(), ShortDateFormat(locale)));
}
