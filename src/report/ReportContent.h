// What the report of a host's range of days shows: the range's quality (days, figures, outages,
// unmeasured stretches), the samples of its worst days for their charts, and who measured
// where. Read from the log files in the program's folder; a pure function of the folder, any
// thread may call it.
#pragma once

#include "history/DaySampleSet.h"
#include "quality/RangeQuality.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The report shows the charts of this many of the worst days at most.
inline constexpr int kReportWorstDays = 4;
// A report covers at most this many days (ten years): a table row and a heatmap row each.
inline constexpr qint64 kReportMaxDays = 3660;

struct ReportRange {
    QDate first;
    QDate last;
    qint64 Days() const { return first.daysTo(last) + 1; }
};

// The part of from..to that lies between the host's first and last day with a log file in it:
// the days a report of from..to has anything to say about, however long from..to is. Nothing
// when no file of the host lies in from..to.
std::optional<ReportRange> DaysWithFiles(const QString& folder, const QString& host, QDate from,
                                         QDate to);

struct ReportContent {
    QString host;
    QString machine; // the computer's name, where it was measured
    QDateTime made;
    ReportRange asked; // the range asked for, when it was narrowed to DaysWithFiles
    RangeQuality quality;
    std::vector<DaySampleSet> worstDays; // worst first
};

ReportContent ReadReportContent(const QString& folder, const QString& host, QDate first, QDate last,
                                const OutageRule& rule);
