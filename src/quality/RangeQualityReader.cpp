#include "RangeQualityReader.h"

#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"

#include <future>

namespace {

DayLogReading ReadFile(const HostLogFile& file) {
    return ReadDayLog(file.path, file.day, file.size);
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
        if (i >= files.size() || cached(files[i]))
            return {};
        return std::async(std::launch::async, ReadFile, files[i]);
    };

    std::vector<DayQuality> days;
    LineReplay replay(rule);
    std::future<DayLogReading> next = readAhead(0);
    for (size_t i = 0; i < files.size(); ++i) {
        std::future<DayLogReading> current = std::move(next);
        if (cancelled && cancelled()) {
            if (current.valid())
                current.wait();
            return reading;
        }
        const HostLogFile& file = files[i];
        const CachedDayQuality* held = cached(file);
        if (held && held->before == replay) {
            days.push_back(held->quality);
            replay = held->after;
            next = readAhead(i + 1);
            continue;
        }
        const DayLogReading day = current.valid() ? current.get() : ReadFile(file);
        next = readAhead(i + 1);
        const LineReplay before = replay;
        DayQuality quality = SummariseDay(day.samples);
        replay.FeedDay(day.samples, quality.ended);
        if (cache && day.opened)
            (*cache)[file.day] = {file.size, file.modified, before, replay, quality};
        days.push_back(std::move(quality));
    }
    if (cache) // days outside the range are not kept
        for (auto it = cache->begin(); it != cache->end();)
            it = it->first < first || it->first > last ? cache->erase(it) : std::next(it);
    LineRecord open;
    replay.Finish(open);
    reading.quality = CombineDays(first, last, std::move(days), rule, open);
    return reading;
}
