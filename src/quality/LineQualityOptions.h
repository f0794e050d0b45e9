// The settings of the line states under [Options]: how long the sliding window of recent
// measurements is, how many measurements it holds at least, and the thresholds at which the
// line turns "schlecht" and at which it is good again. Read at start (and on SIGHUP headless),
// never written by the program; a missing or unusable key gives its default.
#pragma once

#include "common/ProfileAccess.h"

#include <QtGlobal>

struct LineQualityOptions {
    qint32 windowSeconds = 300; // LossWindowMinutes (fractions allowed), 1 s to 24 h
    qint32 minSamples = 20;     // LossMinSamples, 2 to 10000
    double lossBadPercent = 5;  // LossBadPercent; 0 switches the loss trigger off
    double lossGoodPercent = 1; // LossGoodPercent; below LossBadPercent
    qint32 latencyBadMs = 0;    // LatencyBadMs: median round trip; 0 is off
    qint32 latencyGoodMs = 0;   // LatencyGoodMs; default four fifths of LatencyBadMs

    bool LossTrigger() const { return lossBadPercent > 0; }
    bool LatencyTrigger() const { return latencyBadMs > 0; }
    bool operator==(const LineQualityOptions&) const = default;
};

// Keys LossWindowMinutes, LossMinSamples, LossBadPercent, LossGoodPercent, LatencyBadMs and
// LatencyGoodMs, each read with NumberValue. Values out of range give the default (a window
// or count of 0 or less) or the nearest sensible value (a good threshold at or above its bad
// threshold is put just below it, so that the state can always return).
LineQualityOptions ReadLineQualityOptions(ProfileAccess& profile);
