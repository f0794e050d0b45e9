// What the report of a host's range of days shows: the range's quality (days, figures, outages,
// unmeasured stretches), the samples of its worst days for their charts, and who measured
// where. Read from the log files in the program's folder; a pure function of the folder, any
// thread may call it.
#pragma once

#include "history/DaySampleSet.h"
#include "quality/RangeQuality.h"

#include <QDateTime>
#include <QString>
#include <vector>

// The report shows the charts of this many of the worst days at most.
inline constexpr int kReportWorstDays = 4;

struct ReportContent {
    QString host;
    QString machine; // the computer's name, where it was measured
    QDateTime made;
    RangeQuality quality;
    std::vector<DaySampleSet> worstDays; // worst first
};

ReportContent ReadReportContent(const QString& folder, const QString& host, QDate first, QDate last,
                                const OutageRule& rule);
