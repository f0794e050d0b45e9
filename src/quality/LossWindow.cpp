/*
 * Holds recent measurements in time order, with counted_ and failures_ tracking those outside
 * outages so that counts need no scan. Add appends and prunes by the newest time;
 * MarkNewestAsOutage and UnmarkNewestOutage flip the outage flag of the newest entries and adjust
 * the counts. Figures scans for the median and span, and LossBeforeRun scans from the newest back.
 */
#include "LossWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

// At least 1, so LossBeforeRun never divides by zero.
void LossWindow::SetSize(qint32 windowSeconds, qint32 minSamples) {
    windowSeconds_ = qMax(1, windowSeconds);
    minSamples_ = qMax(1, minSamples);
}

void LossWindow::Clear() {
    entries_.clear();
    counted_ = 0;
    failures_ = 0;
}

void LossWindow::Add(qint64 epochSeconds, qint32 ms, bool outage) {
    entries_.push_back({epochSeconds, ms, outage});
    if (!outage) {
        ++counted_;
        if (ms < 0)
            ++failures_;
    }
    // The newest measurement's time serves as now, so the window ages with the measurements, not
    // the clock.
    Prune(epochSeconds);
}

void LossWindow::MarkNewestAsOutage(qint32 count) {
    // count drops for entries already marked too, unlike UnmarkNewestOutage, which counts only
    // entries it flips.
    for (auto it = entries_.rbegin(); it != entries_.rend() && count > 0; ++it, --count) {
        if (it->outage)
            continue;
        it->outage = true;
        --counted_;
        if (it->ms < 0)
            --failures_;
    }
}

void LossWindow::UnmarkNewestOutage(qint32 count) {
    for (auto it = entries_.rbegin(); it != entries_.rend() && count > 0; ++it) {
        if (!it->outage)
            continue;
        it->outage = false;
        ++counted_;
        if (it->ms < 0)
            ++failures_;
        --count;
    }
}

void LossWindow::Prune(qint64 nowSeconds) {
    // A clock set back leaves newer-looking entries in front: they age with the new time.
    while (!entries_.empty()) {
        const Entry& oldest = entries_.front();
        const bool old = nowSeconds - oldest.seconds >= windowSeconds_;
        if (!old)
            break;
        // Outage entries are dropped once old even below minSamples, since they do not count
        // towards it.
        if (!oldest.outage && counted_ <= minSamples_)
            break; // keeps at least minSamples measurements
        if (!oldest.outage) {
            --counted_;
            if (oldest.ms < 0)
                --failures_;
        }
        entries_.pop_front();
    }
}

WindowFigures LossWindow::Counts() const {
    WindowFigures f;
    f.measurements = counted_;
    f.failures = failures_;
    if (counted_ > 0)
        f.lossPercent = 100.0 * failures_ / counted_;
    return f;
}

WindowFigures LossWindow::Figures() const {
    WindowFigures f = Counts();
    std::vector<qint32> replies;
    replies.reserve(size_t(counted_ - failures_));
    qint64 oldest = -1;
    for (const Entry& e : entries_) {
        if (e.outage)
            continue;
        if (oldest < 0)
            oldest = e.seconds;
        if (e.ms >= 0)
            replies.push_back(e.ms);
    }
    if (oldest >= 0)
        f.spanSeconds = qMax<qint64>(0, entries_.back().seconds - oldest);
    if (!replies.empty()) {
        const size_t half = replies.size() / 2;
        std::nth_element(replies.begin(), replies.begin() + half, replies.end());
        double median = replies[half];
        // nth_element leaves the upper middle at half and the lower middle in front of it; e.g.
        // 10, 12, 14, 40 gives (14 + 12) / 2 = 13.
        if (replies.size() % 2 == 0)
            median = (median + *std::max_element(replies.begin(), replies.begin() + half)) / 2.0;
        f.medianMs = qint32(std::nearbyint(median));
    }
    return f;
}

double LossWindow::LossBeforeRun(qint32 run) const {
    qint32 skipped = 0;
    qint32 measured = 0;
    qint32 failed = 0;
    qint32 recentMeasured = 0;
    qint32 recentFailed = 0;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->outage)
            continue;
        if (skipped < run) {
            ++skipped;
            continue;
        }
        ++measured;
        const bool failed1 = it->ms < 0;
        failed += failed1;
        if (recentMeasured < minSamples_) {
            ++recentMeasured;
            recentFailed += failed1;
        }
    }
    // E.g. minSamples 20, 100 measured with 10 failures and the newest 20 with 6: whole 0.1,
    // recent 0.3, so 0.3.
    const double whole = double(failed) / qMax(measured, minSamples_);
    const double recent = double(recentFailed) / minSamples_;
    return qMax(whole, recent);
}
