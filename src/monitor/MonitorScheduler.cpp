#include "MonitorScheduler.h"

#include "HostText.h"

#include <limits>

MonitorScheduler::MonitorScheduler(MonitorState& state, CheckBoxControl& onOffBox,
                                   ChoiceList& intervalList, TextField& hostField,
                                   ProfileAccess& profile, std::function<void()> doPing,
                                   std::function<bool()> measurementRunning)
    : state_(state), onOffBox_(onOffBox), intervalList_(intervalList), hostField_(hostField),
      profile_(profile), doPing_(std::move(doPing)),
      measurementRunningNow_(std::move(measurementRunning)) {}

void MonitorScheduler::ToggleMeasuring(bool fromBox) {
    if (state_.ToggleBusy)
        return;
    state_.ToggleBusy = true;
    state_.MeasuringOn = !state_.MeasuringOn;
    if (state_.MeasuringOn)
        state_.TickCounter = 0; // the next tick measures at once
    if (!fromBox)
        onOffBox_.SetChecked(!onOffBox_.IsChecked()); // re-enters through the box's notification
    state_.ToggleBusy = false;
}

void MonitorScheduler::Tick() {
    if (!state_.MeasuringOn)
        return;
    // One measurement at a time: a tick that arrives while one is under way (its lookup and
    // echo wait on another thread; or a modal box inside doPing) is dropped instead of starting
    // a second one, and missed firings are not made up.
    if (measurementRunning_ || (measurementRunningNow_ && measurementRunningNow_()))
        return;
    if (state_.TickCounter == 0 && doPing_) {
        measurementRunning_ = true;
        doPing_();
        measurementRunning_ = false;
    }
    if (state_.TickCounter < std::numeric_limits<qint16>::max())
        state_.TickCounter = qint16(state_.TickCounter + 1);
    if (state_.TickCounter >= state_.IntervalSeconds)
        state_.TickCounter = 0;
}

void MonitorScheduler::IntervalSelected() {
    const int index = intervalList_.SelectedIndex();
    if (index < 0 || index >= kIntervalCount)
        return;
    const qint32 seconds = state_.IntervalTable[size_t(index)];
    if (seconds < std::numeric_limits<qint16>::min() ||
        seconds > std::numeric_limits<qint16>::max())
        return;
    state_.IntervalSeconds = qint16(seconds);
    profile_.WriteProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                                QString::number(index));
}

void MonitorScheduler::HostChanged() {
    const QString text = hostField_.Text();
    // Compared untrimmed: a blank typed after the name writes the trimmed name once more.
    if (text == state_.HostName)
        return;
    // Measured and stored alike: the text up to its first line break.
    state_.HostName = HostFromText(text);
    profile_.WriteProfileString(QStringLiteral("Options"), QStringLiteral("Server"),
                                state_.HostName);
}
