// Writes the path day file while recording: the rounds of one minute are gathered per hop and
// written as one row per hop when the next minute's round comes (or at Flush); with an interval
// longer than a minute every round is written at once, a row per hop. A minute's rows go into
// the file in one write, whole or not at all, with the ping log's rules: the header first in a
// new or empty file, a link at the name refused, a file that is no regular file left alone, a
// failure silent. The session's thread only.
#pragma once

#include "HopProbe.h"
#include "PathFigures.h"
#include "common/FolderHandle.h"

#include <QDate>
#include <QString>
#include <map>
#include <vector>

class PathDayWriter {
public:
    // folder: where the files lie, ending in "/"; handle, when given, is that folder opened:
    // the files are then opened relative to it, never through the folder's name.
    explicit PathDayWriter(QString folder, FolderHandle handle = {});
    ~PathDayWriter();

    // One round of host's path; intervalMs says whether rounds are gathered by minute.
    void Add(const QString& host, const PathRound& round, int intervalMs);
    // Writes what was gathered (the minute so far), e.g. when the trace stops or changes host.
    void Flush();

private:
    struct HopTally {
        QString address; // the latest answering address
        int sent = 0;
        int lost = 0;
        std::vector<double> roundTripsMs;
    };

    QString folder_;
    FolderHandle handle_;
    QString host_;
    QDate day_;
    int secondOfDay_ = -1; // the gathered rows' time; -1: nothing gathered
    std::map<int, HopTally> hops_;
};
