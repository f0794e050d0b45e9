// The log files of one host in a folder: the folder is listed once and a name is kept when it
// equals PingLog::FileName(host, day) for the day the name itself says — an exact comparison,
// no wildcard matching, so a host "a[1]" or "a*" finds its own files and no other host's, and
// a host whose name starts another host's name finds only its own. Only regular files count
// (a symbolic link to one too, as the day's reading follows it); a directory with a log's
// name, a bad date or a wrong suffix is ignored. A pure function of the folder: any thread may
// call it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

struct HostLogFile {
    QDate day;
    QString path; // folder + file name
    qint64 size = 0;
    QDateTime modified; // the file's modification time as listed
};

// The host's files in folder, ordered by day (each day once); empty when the folder cannot be
// listed or the host name cannot make a file name.
std::vector<HostLogFile> ListHostLogFiles(const QString& folder, const QString& host);
