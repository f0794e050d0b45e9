// `echolotse --report VON BIS DATEI [--host HOST]`: the report from the command line, for a
// logger without a display. Reads the log files in the program's folder and the settings file
// (host and NotifyAfter, never written), writes only the target file (through OutputFile), measures
// nothing and takes no lock. Needs a QGuiApplication (the caller makes one on the offscreen
// platform).
#pragma once

#include "common/ProfileAccess.h"
#include "system/ProgramOwnFiles.h"

#include <QString>

struct ReportRequest {
    QString from;
    QString to;
    QByteArray target; // the path as given, bytes (a folder need not be valid UTF-8)
    QString host;      // empty: the settings' host
};

struct ReportOutcome {
    int exitStatus = 0; // 0 written, 1 no files or not written, 2 a wrong call
    QString message;    // German, for stderr; empty on success
};

inline constexpr int kReportExitFailed = 1;
inline constexpr int kReportExitUsage = 2;

// folder: the log files' folder (ending in "/"); profile reads the settings file at
// settingsPath. The report never replaces one of own (OutputFile). A range is narrowed to the
// days from the host's first to its last log file in it (DaysWithFiles), so that its length
// costs nothing; more than kReportMaxDays of those are refused.
ReportOutcome RunReportCommand(const ReportRequest& request, const QString& folder,
                               ProfileAccess& profile, const QString& settingsPath,
                               const ProgramOwnFiles& own);
