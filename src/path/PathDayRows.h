// The rows of the path day file, both ways: the writer makes one row per hop and minute (or per
// round) from the rounds, the reader turns the file's rows back into groups of one minute each.
// Pure text work; the file itself is opened by PathDayWriter and ReadPathDay.
#pragma once

#include "PathFigures.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

inline constexpr char kPathDayNameTemplate[] = "%1@%2-Strecke.csv";
inline constexpr char kPathDayHeader[] =
    "Time,TimeInSec,Hop,Address,Sent,Lost,MinMs,MedianMs,MaxMs";

// At most this much of a path day file is read: a day of one-minute rows for 30 hops is under
// 3 MB, so a larger file is not one of this program's days.
inline constexpr qint64 kPathDayReadLimit = 8LL * 1024 * 1024;

// A round trip in ms with at most three decimals and no trailing zeros ("0.412", "12", "12.5").
QString PathMsText(double ms);

// The median of the values (the mean of the two middle ones for an even count); 0 for none.
double MedianOf(std::vector<double> values);

// One row without its line end: time text (the ping log's Time), second of the day, the hop's
// figures. The round-trip fields stay empty when nothing answered.
QString PathDayRow(const QString& timeText, int secondOfDay, const RecordedHop& hop);

// One row parsed; nothing for a header, a line cut off or anything else that is not a row.
struct ParsedPathDayRow {
    int secondOfDay = 0;
    RecordedHop hop;
};
std::optional<ParsedPathDayRow> ParsePathDayRow(QByteArrayView line);

// The rows of one minute (or round): the hops recorded at one second of the day.
struct RecordedGroup {
    qint64 atMs = 0; // the row's second of the day on the file's day, local time
    std::vector<RecordedHop> hops;
};

// The file's bytes as groups, in the order written: successive rows with the same second of the
// day form one group. Lines that are no rows are passed over.
std::vector<RecordedGroup> ParsePathDayFile(QByteArrayView bytes, const QDate& day);

// The groups of the host's file for day in folder; nothing when there is no such file, or it is
// a link, not a regular file or larger than kPathDayReadLimit. Never blocks (a FIFO at the name
// is refused). Any thread.
std::optional<std::vector<RecordedGroup>> ReadPathDayGroups(const QString& folder,
                                                            const QString& host, const QDate& day);
