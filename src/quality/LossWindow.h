// The sliding window of recent measurements behind the line states: the measurements of the
// last windowSeconds, reaching further back where that holds fewer than minSamples of them.
// Measurements that belong to an outage ("antwortet nicht") are kept apart: an outage is no
// loss of the line, so they count neither in the loss nor in the median, nor towards
// minSamples. Used by LineWatch on one thread.
#pragma once

#include <QtGlobal>

#include <deque>

struct WindowFigures {
    qint32 measurements = 0; // without those of outages
    qint32 failures = 0;
    double lossPercent = 0; // failures per measurement; 0 without measurements
    qint32 medianMs = -1;   // of the replies, rounded half to even; -1 without replies
    qint64 spanSeconds = 0; // from the oldest measurement counted to the newest
};

class LossWindow {
public:
    void SetSize(qint32 windowSeconds, qint32 minSamples);
    // One measurement at epochSeconds; ms < 0 is a failure.
    void Add(qint64 epochSeconds, qint32 ms, bool outage);
    // The newest `count` measurements become part of an outage (the run that made it one).
    void MarkNewestAsOutage(qint32 count);
    // The newest `count` measurements of outages count again: the run was loss after all.
    void UnmarkNewestOutage(qint32 count);
    void Clear();

    WindowFigures Figures() const;
    // Measurements, failures and loss only: no median, no span (cheap, for every measurement).
    WindowFigures Counts() const;
    // The loss (0 to 1) that a run of failures at the end must be measured against: the
    // window's loss without the newest `run` measurements, and at least the share of failures
    // among the minSamples measurements before them (a fresh loss shows there first). Fewer
    // measurements than minSamples count as if the rest had been replies.
    double LossBeforeRun(qint32 run) const;
    // Measurements held, outages included.
    qint32 Held() const { return qint32(entries_.size()); }

    bool operator==(const LossWindow&) const = default;

private:
    struct Entry {
        qint64 seconds;
        qint32 ms;
        bool outage;
        bool operator==(const Entry&) const = default;
    };
    void Prune(qint64 nowSeconds);

    std::deque<Entry> entries_;
    qint32 windowSeconds_ = 300;
    qint32 minSamples_ = 20;
    qint32 counted_ = 0; // entries without outage
    qint32 failures_ = 0;
};
