/*
 * Finds the span of a host's days with log files and gathers what a report shows: the host, the
 * machine's name, the time it was made, the range's quality from ReadRangeQuality without a cache,
 * and the samples of up to kReportWorstDays worst days, each read again from its file in
 * worst-first order.
 */
#include "ReportContent.h"

#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"
#include "quality/RangeQualityReader.h"

#include <QSysInfo>

std::optional<ReportRange> DaysWithFiles(const QString& folder, const QString& host, QDate from,
                                         QDate to) {
    std::optional<ReportRange> range;
    for (const HostLogFile& file : ListHostLogFiles(folder, host)) {
        if (file.day < from || file.day > to)
            continue;
        if (!range)
            range = ReportRange{file.day, file.day};
        // Both ends are widened file by file, so the listing's order does not matter.
        range->first = std::min(range->first, file.day);
        range->last = std::max(range->last, file.day);
    }
    return range;
}

ReportContent ReadReportContent(const QString& folder, const QString& host, QDate first, QDate last,
                                const OutageRule& rule) {
    ReportContent content;
    content.host = host;
    content.machine = QSysInfo::machineHostName();
    content.made = QDateTime::currentDateTime();
    // No cache and no cancelling: the whole range is read each time.
    content.quality = ReadRangeQuality(folder, host, first, last, rule).quality;
    const std::vector<QDate> worst = content.quality.WorstDays(kReportWorstDays);
    if (worst.empty())
        return content;
    // Only the worst days are read a second time, for their charts.
    const std::vector<HostLogFile> files = ListHostLogFiles(folder, host);
    for (const QDate day : worst) {
        for (const HostLogFile& file : files) {
            // Each worst day has a file, since only days with files have figures; the first match
            // is read and the search stops.
            if (file.day == day) {
                content.worstDays.push_back(ReadDayLog(file.path, day, file.size).samples);
                break;
            }
        }
    }
    return content;
}
