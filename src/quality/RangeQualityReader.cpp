#include "RangeQualityReader.h"

#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"

RangeQualityReading ReadRangeQuality(const QString& folder, const QString& host, QDate first,
                                     QDate last, qint64 minFailures, DayQualityCache* cache,
                                     const std::function<bool()>& cancelled) {
    if (last < first)
        std::swap(first, last);
    RangeQualityReading reading;
    std::vector<DayQuality> days;
    for (const HostLogFile& file : ListHostLogFiles(folder, host)) {
        if (file.day < first || file.day > last)
            continue;
        if (cancelled && cancelled())
            break;
        ++reading.files;
        if (cache) {
            const auto held = cache->find(file.day);
            if (held != cache->end() && held->second.size == file.size &&
                held->second.modified == file.modified && held->second.minFailures == minFailures) {
                days.push_back(held->second.quality);
                continue;
            }
        }
        const DayLogReading day =
            ReadDayLog(file.path, file.day, std::min(file.size, kMaxReadBytes));
        days.push_back(SummariseDay(day.samples, minFailures));
        if (cache && day.opened)
            (*cache)[file.day] = {file.size, file.modified, minFailures, days.back()};
    }
    if (cache) // days whose file is gone or outside the range are not kept
        for (auto it = cache->begin(); it != cache->end();)
            it = it->first < first || it->first > last ? cache->erase(it) : std::next(it);
    reading.quality = CombineDays(first, last, std::move(days), minFailures);
    return reading;
}
