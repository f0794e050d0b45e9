// The scheduler that turns the window's one-second timer into one measurement per interval,
// and the reactions to the on/off box, the interval list and the host field. The main window
// calls it from its notifications; LoadSettings triggers it through the list and the field.
#pragma once

#include "MonitorState.h"
#include "common/CheckBoxControl.h"
#include "common/ChoiceList.h"
#include "common/ProfileAccess.h"
#include "common/TextField.h"

#include <functional>

class MonitorScheduler {
public:
    MonitorScheduler(MonitorState& state, CheckBoxControl& onOffBox, ChoiceList& intervalList,
                     TextField& hostField, ProfileAccess& profile, std::function<void()> doPing,
                     std::function<bool()> measurementRunning = {});

    // Flips measuring. fromBox: the call comes from a click on the box, which already shows
    // the new state; otherwise the box is flipped too (its notification re-enters and is
    // absorbed by ToggleBusy).
    void ToggleMeasuring(bool fromBox);
    // One firing of the 1000 ms timer. doPing starts a measurement; while measurementRunning
    // says one is still under way, a firing is dropped as a whole (the counter stays).
    void Tick();
    // A selection in the interval list, by the user or by code.
    void IntervalSelected();
    // A change of the host field's text, by the user or by code.
    void HostChanged();

private:
    MonitorState& state_;
    CheckBoxControl& onOffBox_;
    ChoiceList& intervalList_;
    TextField& hostField_;
    ProfileAccess& profile_;
    std::function<void()> doPing_;
    std::function<bool()> measurementRunningNow_;
    bool measurementRunning_ = false;
};
