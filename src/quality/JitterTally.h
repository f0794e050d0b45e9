// Jitter: the mean absolute difference of successive round trips, over pairs of rows that
// follow each other in the log without a gap and both brought a reply (a failure between two
// replies makes them not successive). Adds up over days like a tally.
#pragma once

#include <QtGlobal>

struct JitterTally {
    qint64 sumDifferencesMs = 0;
    qint64 pairs = 0;

    void AddPair(qint32 earlierMs, qint32 laterMs) {
        sumDifferencesMs += laterMs > earlierMs ? laterMs - earlierMs : earlierMs - laterMs;
        ++pairs;
    }
    void Add(const JitterTally& other) {
        sumDifferencesMs += other.sumDifferencesMs;
        pairs += other.pairs;
    }
    bool HasPairs() const { return pairs > 0; }
    // In ms; 0 without pairs.
    double JitterMs() const { return pairs > 0 ? double(sumDifferencesMs) / double(pairs) : 0.0; }
};
