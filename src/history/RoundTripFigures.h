// What a set of measurements adds up to: how many, how many failed, the loss, and the least,
// median, mean and largest round-trip time over the replies. The chart's readout shows them
// for a pixel column and for the day; hourly aggregates over many days use the same tally.
#pragma once

#include "DaySample.h"

#include <QtGlobal>
#include <array>

struct RoundTripFigures {
    qint64 measurements = 0;
    qint64 failures = 0;
    qint64 Replies() const { return measurements - failures; }
    // Failures per measurement in per cent; 0 without measurements.
    double lossPercent = 0.0;
    // Over the replies only; meaningful when Replies() > 0. The median of an even count is the
    // mean of the two middle values.
    qint32 leastMs = 0;
    double medianMs = 0.0;
    double meanMs = 0.0;
    qint32 largestMs = 0;
};

// Counts measurements one by one; the replies go into a histogram of whole milliseconds
// (0 to 999), so the median costs no sorting and the tally no allocation.
class RoundTripTally {
public:
    void Add(const DaySample& sample);
    void Add(const RoundTripTally& other);
    RoundTripFigures Figures() const;
    qint64 Measurements() const { return measurements_; }
    // The round trip at or below which percent (1 to 100) of the replies lie, by nearest rank:
    // the reply at ascending position ceil(percent / 100 * replies). 0 without replies.
    qint32 PercentileMs(int percent) const;

private:
    std::array<quint32, kLoggedFailureMs> replies_{}; // replies per whole millisecond
    qint64 measurements_ = 0;
    qint64 failures_ = 0;
    qint64 sumMs_ = 0;
};
