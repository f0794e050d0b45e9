// The path day file: one per host and day beside the program, "HOST@YYYY.MM.DD-STRECKE.CSV"
// (the host part as the ping log's), CR LF, header
// "Time,TimeInSec,Hop,Address,Sent,Lost,MinMs,MedianMs,MaxMs", one row per hop and minute
// (per round when the interval is longer). Written by the path session; read back for today
// after a restart and for a past day in the history window and on the web page.
#pragma once

#include "PathSnapshot.h"

#include <QDate>
#include <QString>
#include <optional>

// The file's name (no folder) for the host and day.
QString PathDayFileName(const QString& host, const QDate& day);

// The day's path as recorded: its rows, each hop's timeline (one sample per recorded row),
// the route changes and the verdict over the whole day. Nothing when there is no such file or it
// cannot be read safely (not a regular file, a link, beyond the reader's size bound).
// Safe on any thread.
std::optional<PathSnapshot> ReadPathDay(const QString& folder, const QString& host,
                                        const QDate& day);
