// Reads the quality of a host's range of days from its log files, each with the day reader,
// and replays the line states over their rows in order (LineReplay), carried from one day to
// the next; while one day is replayed the next is read on a thread of its own (so a year of
// one-second logs holds two days' samples at a time). A cache, when given, keeps each day's
// summary with the file's size and time and the replay's state before and after the day: a
// file that did not change and is reached in the same state is not read again (today's file
// grows and is read again). Days outside the range asked stay in the cache (a client that
// alternates between ranges finds both), up to kMaxCachedDays; beyond that the days farthest
// from the range go. A pure function of the folder and the cache: any thread may call it with
// a cache of its own (it waits for its thread before it returns).
#pragma once

#include "RangeQuality.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>

struct CachedDayQuality {
    qint64 size = -1;
    QDateTime modified;
    LineReplay before; // the replay's state at the day's first row
    LineReplay after;  // and after its last
    DayQuality quality;
};
using DayQualityCache = std::map<QDate, CachedDayQuality>;
// A year of days and a month to spare.
inline constexpr size_t kMaxCachedDays = 400;

struct RangeQualityReading {
    RangeQuality quality;
    int files = 0; // the files of the range (read or taken from the cache)
    int read = 0;  // of them, those read from their file
};

// cancelled, when given, is asked before each file; true ends the reading early (its result
// is then incomplete and meant to be dropped).
RangeQualityReading ReadRangeQuality(const QString& folder, const QString& host, QDate first,
                                     QDate last, const OutageRule& rule,
                                     DayQualityCache* cache = nullptr,
                                     const std::function<bool()>& cancelled = {});
