// `echolotse --report VON BIS DATEI [--host HOST]`: the report from the command line, for a
// logger without a display. Reads the log files in the program's folder and the settings file
// (host and NotifyAfter, never written), writes only the target file, measures nothing and
// takes no lock. Needs a QGuiApplication (the caller makes one on the offscreen platform).
#pragma once

#include "common/ProfileAccess.h"

#include <QString>

struct ReportRequest {
    QString from;
    QString to;
    QString target;
    QString host; // empty: the settings' host
};

struct ReportOutcome {
    int exitStatus = 0; // 0 written, 1 no files or not written, 2 a wrong call
    QString message;    // German, for stderr; empty on success
};

inline constexpr int kReportExitFailed = 1;
inline constexpr int kReportExitUsage = 2;

// folder: the log files' folder (ending in "/"); profile reads the settings file at
// settingsPath.
ReportOutcome RunReportCommand(const ReportRequest& request, const QString& folder,
                               ProfileAccess& profile, const QString& settingsPath);
