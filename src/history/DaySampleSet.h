// The measurements of one calendar day in the order they came (the log file's order), kept
// compact (8 bytes each, no spare capacity beyond a day at one second), with the day's running
// figures and a query over a span of seconds. Owned and used by one thread at a time.
#pragma once

#include "DaySample.h"
#include "RoundTripFigures.h"

#include <QDate>
#include <vector>

class DaySampleSet {
public:
    explicit DaySampleSet(QDate day = {}) : day_(day) {}

    QDate Day() const { return day_; }
    qsizetype Size() const { return qsizetype(samples_.size()); }
    const std::vector<DaySample>& Samples() const { return samples_; }

    void Add(const DaySample& sample);
    // Room for this many samples in all, without growing in steps on the way.
    void Reserve(qsizetype count);
    // Gives back room reserved beyond the samples held (after reading a file by its size).
    void ShrinkToFit() { samples_.shrink_to_fit(); }

    // The day's figures so far.
    RoundTripFigures DayFigures() const { return dayTally_.Figures(); }
    // The measurements whose bars cover any second from firstSecond to lastSecond.
    RoundTripTally TallyOver(qint32 firstSecond, qint32 lastSecond) const;
    RoundTripFigures FiguresOver(qint32 firstSecond, qint32 lastSecond) const {
        return TallyOver(firstSecond, lastSecond).Figures();
    }

    // What the set occupies in memory, its own object included.
    qsizetype MemoryBytes() const;

private:
    QDate day_;
    std::vector<DaySample> samples_;
    RoundTripTally dayTally_;
    bool ordered_ = true;         // every sample starts at or after the one before
    quint16 longestInterval_ = 0; // how far back a bar can reach into a span
};
