#include "RangeQualityReader.h"

#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Files are summarised on this many threads at most; each holds one day's samples at a time.
constexpr size_t kReadingThreads = 2;

// Days from first to last: 0 inside the range.
qint64 DaysAway(QDate day, QDate first, QDate last) {
    return day < first ? day.daysTo(first) : day > last ? last.daysTo(day) : 0;
}

// Keeps at most kMaxCachedDays, forgetting those farthest from the range asked.
void ForgetFarthestDays(DayQualityCache& cache, QDate first, QDate last) {
    while (cache.size() > kMaxCachedDays) {
        const auto earliest = cache.begin();
        const auto latest = std::prev(cache.end());
        if (DaysAway(earliest->first, first, last) >= DaysAway(latest->first, first, last))
            cache.erase(earliest);
        else
            cache.erase(latest);
    }
}

} // namespace

RangeQualityReading ReadRangeQuality(const QString& folder, const QString& host, QDate first,
                                     QDate last, qint64 minFailures, DayQualityCache* cache,
                                     const std::function<bool()>& cancelled) {
    if (last < first)
        std::swap(first, last);
    RangeQualityReading reading;
    std::vector<DayQuality> days;
    std::vector<HostLogFile> toRead;
    for (const HostLogFile& file : ListHostLogFiles(folder, host)) {
        if (file.day < first || file.day > last)
            continue;
        ++reading.files;
        if (cache) {
            const auto held = cache->find(file.day);
            if (held != cache->end() && held->second.size == file.size &&
                held->second.modified == file.modified && held->second.minFailures == minFailures) {
                days.push_back(held->second.quality);
                continue;
            }
        }
        toRead.push_back(file);
    }

    // The days are independent until they are combined: read them side by side.
    std::vector<DayQuality> read(toRead.size());
    std::vector<char> opened(toRead.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        for (size_t i; !stop && (i = next++) < toRead.size();) {
            if (cancelled && cancelled()) {
                stop = true;
                break;
            }
            const HostLogFile& file = toRead[i];
            const DayLogReading day = ReadDayLog(file.path, file.day, file.size);
            read[i] = SummariseDay(day.samples, minFailures);
            opened[i] = day.opened;
        }
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < std::min(kReadingThreads, toRead.size()); ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();

    for (size_t i = 0; i < toRead.size(); ++i) {
        if (cache && opened[i])
            (*cache)[toRead[i].day] = {toRead[i].size, toRead[i].modified, minFailures, read[i]};
        days.push_back(std::move(read[i]));
    }
    reading.read = int(std::count(opened.begin(), opened.end(), 1));
    if (cache)
        ForgetFarthestDays(*cache, first, last);
    reading.quality = CombineDays(first, last, std::move(days), minFailures);
    return reading;
}
