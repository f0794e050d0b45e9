/*
 * Reads a host's days in date order and feeds their samples through one LineReplay carried from
 * day to day, giving each day's summary and the outages that ended in it, then combines them with
 * CombineDays. With a cache, an unchanged day is reused when the replay state before it matches
 * the stored one. Otherwise the file is read, and the next uncached file is read ahead on a
 * std::async thread. After the loop the cache is trimmed and the replay's open records go to
 * CombineDays.
 */
#include "RangeQualityReader.h"

#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"

#include <algorithm>
#include <future>

namespace {

DayLogReading ReadFile(const HostLogFile& file) {
    return ReadDayLog(file.path, file.day, file.size);
}

// Days from first to last: 0 inside the range.
qint64 DaysAway(QDate day, QDate first, QDate last) {
    // With a range of days 10 to 20, day 7 is 3 days away and day 25 is 5.
    return day < first ? day.daysTo(first) : day > last ? last.daysTo(day) : 0;
}

// Keeps at most kMaxCachedDays, forgetting those farthest from the range asked.
void ForgetFarthestDays(DayQualityCache& cache, QDate first, QDate last) {
    while (cache.size() > kMaxCachedDays) {
        const auto earliest = cache.begin();
        const auto latest = std::prev(cache.end());
        // The map is ordered by date, so only the earliest and latest entries compete; on equal
        // distance the earliest goes.
        if (DaysAway(earliest->first, first, last) >= DaysAway(latest->first, first, last))
            cache.erase(earliest);
        else
            cache.erase(latest);
    }
}

} // namespace

RangeQualityReading ReadRangeQuality(const QString& folder, const QString& host, QDate first,
                                     QDate last, const OutageRule& rule, DayQualityCache* cache,
                                     const std::function<bool()>& cancelled) {
    if (last < first)
        std::swap(first, last);
    RangeQualityReading reading;
    std::vector<HostLogFile> files;
    for (const HostLogFile& file : ListHostLogFiles(folder, host))
        if (file.day >= first && file.day <= last)
            files.push_back(file);
    std::sort(files.begin(), files.end(),
              [](const HostLogFile& a, const HostLogFile& b) { return a.day < b.day; });
    reading.files = int(files.size());

    // A cached summary serves when its file is unchanged and the replay reaches it as before;
    // whether it does is known only in turn, so the next file is read ahead unless its
    // summary is likely to serve.
    const auto cached = [&](const HostLogFile& file) -> const CachedDayQuality* {
        if (!cache)
            return nullptr;
        const auto held = cache->find(file.day);
        if (held == cache->end() || held->second.size != file.size ||
            held->second.modified != file.modified)
            return nullptr;
        return &held->second;
    };
    const auto readAhead = [&](size_t i) -> std::future<DayLogReading> {
        // An empty future means no read was started: past the last file or a cached day.
        if (i >= files.size() || cached(files[i]))
            return {};
        return std::async(std::launch::async, ReadFile, files[i]);
    };

    std::vector<DayQuality> days;
    LineReplay replay(rule);
    std::future<DayLogReading> next = readAhead(0);
    for (size_t i = 0; i < files.size(); ++i) {
        std::future<DayLogReading> current = std::move(next);
        // A running read ahead is waited for before returning, so no read outlives the call.
        if (cancelled && cancelled()) {
            if (current.valid())
                current.wait();
            return reading;
        }
        const HostLogFile& file = files[i];
        const CachedDayQuality* held = cached(file);
        // A cached day serves only if the replay reaches it in the very state it had before;
        // otherwise its outages could differ.
        if (held && held->before == replay) {
            days.push_back(held->quality);
            replay = held->after;
            next = readAhead(i + 1);
            continue;
        }
        // A cached day whose state did not match had no read ahead, so it is read here on this
        // thread.
        const DayLogReading day = current.valid() ? current.get() : ReadFile(file);
        reading.read += day.opened ? 1 : 0;
        // The next read starts before this day's replay so the two overlap.
        next = readAhead(i + 1);
        const LineReplay before = replay;
        DayQuality quality = SummariseDay(day.samples);
        replay.FeedDay(day.samples, quality.ended);
        // Files that failed to open are not cached, so they are tried again next time.
        if (cache && day.opened)
            (*cache)[file.day] = {file.size, file.modified, before, replay, quality};
        days.push_back(std::move(quality));
    }
    if (cache)
        ForgetFarthestDays(*cache, first, last);
    LineRecord open;
    replay.Finish(open);
    reading.quality = CombineDays(first, last, std::move(days), rule, open);
    return reading;
}
