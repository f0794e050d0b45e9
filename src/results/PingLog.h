// The ping log: one comma-separated file per host and day beside the program, one row per
// measurement. The day chart hands every sample to AppendPingLog.
#pragma once

#include "common/AppFolder.h"
#include "common/Clock.h"
#include "common/FolderHandle.h"
#include "monitor/MonitorState.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <functional>

inline constexpr char kPingLogNameTemplate[] = "%1@%2-PingProtokoll.csv";
inline constexpr char kPingLogHeader[] = "Time,TimeInSec,IntervalInSec,PingInMilliSec";
inline constexpr char kPingLogRowTemplate[] = "%1,%2,%3,%4";

class PingLog {
public:
    // appFolder gives the folder (ending in "/") the files go to; tests hand in a temp folder.
    // rowsFolder, when given, is that folder opened (FilePlaces' data folder): rows are then
    // written relative to it, never through the folder's name, while DayFilePath still names
    // the files for readers.
    PingLog(const MonitorState& state, const Clock& clock,
            std::function<QString()> appFolder = AppFolder, FolderHandle rowsFolder = {});

    // Appends the row for one measurement to today's file of its host (the state's RecordingHost
    // while the ping cycle records, else the current host), with the header
    // first when that file does not exist yet or is empty. Failures are silent; the row is then
    // lost and measuring goes on. A host name that would make the file land outside the
    // program's folder writes nothing; a symbolic link at the file's name is not written
    // through.
    void AppendPingLog(qint32 secondsOfDay, qint32 intervalSeconds, qint32 milliseconds);

    // The full path of the current host's file for a day, as AppendPingLog names it; empty when
    // the host name cannot make a file of the program's folder.
    QString DayFilePath(const QDate& day) const;

    // The upper-cased file name (without folder) for a host on a day, e.g.
    // "ROUTER@2001.03.05-PINGPROTOKOLL.CSV". A typed IPv6 address has each ":" turned into
    // "-" ("2001-DB8--1@2026.12.12-PINGPROTOKOLL.CSV"); every other name is kept as it is.
    // The one place where a day file's name is made.
    static QString FileName(const QString& hostName, const QDate& day);
    // The same for another file of the host and day: nameTemplate holds "%1" for the host
    // part and "%2" for the date, e.g. "%1@%2-PingProtokoll.csv".
    static QString FileName(const QString& hostName, const QDate& day, const QString& nameTemplate);

    // folder (ending in "/") followed by FileName, or the empty text when that name is not a
    // safe file name (IsSafeFileName): then nothing may be written for the host.
    static QString DayFilePath(const QString& folder, const QString& hostName, const QDate& day);

    // True when name can only mean a file directly in the folder: no path separator, none of
    // \ / : * ? " < > |, no control character, not "." or "..", not empty.
    static bool IsSafeFileName(const QString& name);

    // The time of day in the locale's time representation (LC_TIME's %X, e.g. 14:05:09 under
    // de_DE), without a time-zone part.
    static QString LocaleTimeText(const QTime& time);

private:
    // The path of the last row's file. The name is made again only when folder, host or day
    // differ from the last row's; the file itself is still looked for by that name every row.
    struct LastPath {
        QString folder;
        QString host;
        QDate day;
        QString path; // empty: no safe file name
        QString name; // the file's name in the folder
    };
    const LastPath& RowFile(const QString& folder, const QString& hostName, const QDate& day);

    const MonitorState& state_;
    const Clock& clock_;
    std::function<QString()> appFolder_;
    FolderHandle rowsFolder_;
    LastPath lastPath_;
};
