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
    // hostHop: the host's hop as the figures know it now (0: not known); no row is written for
    // a hop beyond the least host hop of the minute (a request sent beyond the host only
    // reached the host again, and one sent on while the host is silent finds nothing).
    void Add(const QString& host, const PathRound& round, int intervalMs, int hostHop = 0);
    // Writes what was gathered (the minute so far), e.g. when the trace stops or changes host.
    void Flush();

private:
    // One hop of the minute: per answering address its answers (a hop balanced over several
    // routers has a row for each), and the requests without answer, which count for the
    // address that answered last.
    struct HopTally {
        QString address; // the latest answering address
        int lost = 0;
        std::map<QString, std::vector<double>> roundTripsMs; // by address
    };

    // Before this writer's first rows: when the file's last rows are of the same minute (the
    // program ended within it and started again), they go into the minute's tallies and are
    // cut off the file, so that the minute stays one row per hop and address.
    void TakeOverMinute(const QString& name);

    QString folder_;
    FolderHandle handle_;
    bool firstFlush_ = true;
    QString host_;
    QDate day_;
    int secondOfDay_ = -1; // the gathered rows' time; -1: nothing gathered
    std::map<int, HopTally> hops_;
    int hostHop_ = 0; // the least host hop of the minute (0: not known)
};
