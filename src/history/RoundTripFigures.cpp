/*
 * Counts measurements into a histogram of whole milliseconds plus totals. Figures takes the least
 * and largest reply by scanning the histogram from either end and the median by walking cumulative
 * counts through ReplyOfRank; PercentileMs uses the same walk with an integer rank.
 */
#include "RoundTripFigures.h"

#include <algorithm>

namespace {

// The reply of the given rank (0-based) in ascending order.
qint32 ReplyOfRank(const std::array<quint32, kLoggedFailureMs>& replies, qint64 rank) {
    qint64 seen = 0;
    for (qint32 ms = 0; ms < kLoggedFailureMs; ++ms) {
        // With replies 10 ms twice and 20 ms once, rank 2 passes 10 (seen 2) and stops at 20 (seen
        // 3).
        seen += replies[size_t(ms)];
        if (seen > rank)
            return ms;
    }
    // Returned when the rank is not below the total count.
    return kLoggedFailureMs - 1;
}

} // namespace

void RoundTripTally::Add(const DaySample& sample) {
    ++measurements_;
    if (sample.Failed()) {
        ++failures_;
        return;
    }
    ++replies_[sample.loggedMs];
    sumMs_ += sample.loggedMs;
}

void RoundTripTally::Add(const RoundTripTally& other) {
    for (size_t i = 0; i < replies_.size(); ++i)
        replies_[i] += other.replies_[i];
    measurements_ += other.measurements_;
    failures_ += other.failures_;
    sumMs_ += other.sumMs_;
}

RoundTripFigures RoundTripTally::Figures() const {
    RoundTripFigures figures;
    figures.measurements = measurements_;
    figures.failures = failures_;
    if (measurements_ > 0)
        figures.lossPercent = 100.0 * double(failures_) / double(measurements_);
    const qint64 replies = measurements_ - failures_;
    if (replies <= 0)
        return figures;
    qint32 least = 0;
    // These scans end because Add keeps the histogram in step with the counts, so replies above
    // zero means some bin is filled.
    while (replies_[size_t(least)] == 0)
        ++least;
    qint32 largest = kLoggedFailureMs - 1;
    while (replies_[size_t(largest)] == 0)
        --largest;
    figures.leastMs = least;
    figures.largestMs = largest;
    figures.meanMs = double(sumMs_) / double(replies);
    // Replies 10, 10, 20, 30: ranks 1 and 2 give (10 + 20) / 2 = 15.
    if (replies % 2 == 1) {
        figures.medianMs = ReplyOfRank(replies_, replies / 2);
    } else {
        figures.medianMs =
            (ReplyOfRank(replies_, replies / 2 - 1) + ReplyOfRank(replies_, replies / 2)) / 2.0;
    }
    return figures;
}

qint32 RoundTripTally::PercentileMs(int percent) const {
    const qint64 replies = measurements_ - failures_;
    if (replies <= 0)
        return 0;
    // Whole numbers only: 0.95 * 20 must be position 19, not 19.000000000000004.
    const qint64 position = (qint64(std::clamp(percent, 1, 100)) * replies + 99) / 100;
    return ReplyOfRank(replies_, position - 1);
}
