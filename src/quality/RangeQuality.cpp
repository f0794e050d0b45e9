/*
 * Derives whole-range figures from per-day summaries. CombineDays sorts and filters the days, adds
 * up their tallies and jitter, and collects each day's ended outages and bad stretches plus those
 * still open. It turns gaps between days and inside days into absolute unmeasured spans, then
 * sorts all three lists by start. Day finds a date by binary search in the sorted days, and
 * WorstDays ranks the days with failures.
 */
#include "RangeQuality.h"

#include "LogTime.h"
#include "MeasurementGap.h"

#include <algorithm>
#include <map>

double RangeQuality::AvailabilityPercent() const {
    const RoundTripFigures figures = Figures();
    // With no measurement the availability is 0 rather than a division by zero.
    if (figures.measurements == 0)
        return 0.0;
    return 100.0 * double(figures.Replies()) / double(figures.measurements);
}

const DayQuality* RangeQuality::Day(QDate day) const {
    // Binary search relies on days being ascending, which CombineDays ensures.
    const auto it = std::lower_bound(days.begin(), days.end(), day,
                                     [](const DayQuality& d, QDate at) { return d.day < at; });
    return it != days.end() && it->day == day ? &*it : nullptr;
}

std::vector<QDate> RangeQuality::WorstDays(int count) const {
    std::map<QDate, qint64> outageSeconds;
    for (const Outage& outage : outages) {
        // Each day gets the part of the outage that lies in it.
        for (qint64 at = outage.start; at < outage.end;) {
            // Day boundaries are multiples of kDaySeconds; an outage from 100 s before a boundary
            // to 50 s after it adds 100 s to the earlier day and 50 s to the later.
            const qint64 dayEnd = (at / kDaySeconds + 1) * kDaySeconds;
            const qint64 to = std::min(dayEnd, outage.end);
            outageSeconds[DayOfLogSecond(at)] += to - at;
            at = to;
        }
    }
    struct Candidate {
        QDate day;
        double loss;
        qint64 outage;
    };
    std::vector<Candidate> candidates;
    for (const DayQuality& day : days) {
        const RoundTripFigures figures = day.Figures();
        // Days without failures never rank, even with outage seconds.
        if (figures.failures > 0)
            candidates.push_back({day.day, figures.lossPercent, outageSeconds[day.day]});
    }
    // Ties in loss go to the longer outage time, then to the later day, so the order is total.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.loss != b.loss)
            return a.loss > b.loss;
        if (a.outage != b.outage)
            return a.outage > b.outage;
        return a.day > b.day;
    });
    std::vector<QDate> worst;
    for (const Candidate& candidate : candidates) {
        // A count of zero or less yields an empty list.
        if (int(worst.size()) >= count)
            break;
        worst.push_back(candidate.day);
    }
    return worst;
}

RangeQuality CombineDays(QDate first, QDate last, std::vector<DayQuality> days,
                         const OutageRule& rule, const LineRecord& open) {
    // A reversed range is accepted by swapping its ends.
    if (last < first)
        std::swap(first, last);
    RangeQuality range;
    range.first = first;
    range.last = last;
    range.rule = rule;
    std::sort(days.begin(), days.end(),
              [](const DayQuality& a, const DayQuality& b) { return a.day < b.day; });
    days.erase(std::remove_if(days.begin(), days.end(),
                              [&](const DayQuality& d) {
                                  // Days outside first..last or without a single measurement are
                                  // dropped before anything is added up.
                                  return d.day < first || d.day > last ||
                                         d.tally.Measurements() == 0;
                              }),
               days.end());

    const auto take = [&](const LineRecord& record) {
        range.outages.insert(range.outages.end(), record.outages.begin(), record.outages.end());
        range.badStretches.insert(range.badStretches.end(), record.badStretches.begin(),
                                  record.badStretches.end());
    };
    // Points into days, which the loop does not change; days is moved only after the loop.
    const DayQuality* previous = nullptr;
    for (const DayQuality& day : days) {
        range.tally.Add(day.tally);
        range.jitter.Add(day.jitter);
        take(day.ended);
        // Does the day's first row follow the previous day's last row without a gap?
        if (previous) {
            const qint64 lastStart = LogSecond(previous->day, previous->lastRow.secondsOfDay);
            const qint64 firstStart = LogSecond(day.day, day.firstRow.secondsOfDay);
            // On a gap, the span runs from the second after the previous day's last row covers to
            // the next day's first row, and is kept only when positive. Without a gap, two rows
            // that both got replies make a jitter pair across midnight.
            if (IsGapBetween(lastStart, previous->lastRow.intervalSeconds, firstStart)) {
                const qint64 from = LogSecond(previous->day, previous->lastRow.LastSecond() + 1);
                if (firstStart > from)
                    range.unmeasured.push_back({from, firstStart});
            } else if (!previous->lastRow.Failed() && !day.firstRow.Failed()) {
                range.jitter.AddPair(previous->lastRow.loggedMs, day.firstRow.loggedMs);
            }
        }
        // In-day stretches are held as seconds of the day and become absolute log seconds here.
        for (const UnmeasuredStretch& stretch : day.unmeasured)
            range.unmeasured.push_back(
                {LogSecond(day.day, stretch.fromSecond), LogSecond(day.day, stretch.toSecond)});
        previous = &day;
    }
    // The still-open records come last; the sorts below put them in place.
    take(open);
    // A clock set back leaves the log out of time order; the lists are in time order.
    std::sort(range.outages.begin(), range.outages.end(),
              [](const Outage& a, const Outage& b) { return a.start < b.start; });
    std::sort(range.badStretches.begin(), range.badStretches.end(),
              [](const BadStretch& a, const BadStretch& b) { return a.start < b.start; });
    std::sort(range.unmeasured.begin(), range.unmeasured.end(),
              [](const UnmeasuredSpan& a, const UnmeasuredSpan& b) { return a.start < b.start; });
    range.days = std::move(days);
    return range;
}
