// Test support for the quality tests: day log files from a compact description, written the
// way the program writes them.
//
//   "0+10/1/r 10+3/1/x CUT HDR 13+2/60/25"
//
// start+count/interval/kind: count rows from second start, one interval apart; kind r is a
// reply of 10 ms, x a failure (1000), a number that many ms. CUT is a line cut off by a crash,
// HDR a repeated header.
#pragma once

#include "results/PingLog.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>

inline QByteArray LogDayBytes(const QString& compact) {
    QByteArray bytes = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    for (const QString& part : compact.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("CUT")) {
            bytes += "12:00:0\r\n"; // a row cut off where the disk filled up
            bytes += "12:00:00,43"; // and one whose line end never came, with the next row after it
            continue;
        }
        if (part == QLatin1String("HDR")) {
            bytes += "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
            continue;
        }
        const QStringList f = part.split(QLatin1Char('/'));
        const QStringList range = f.value(0).split(QLatin1Char('+'));
        const int start = range.value(0).toInt();
        const int count = range.value(1).toInt();
        const int interval = f.value(1).toInt();
        const QString kind = f.value(2);
        const int ms = kind == QLatin1String("r")   ? 10
                       : kind == QLatin1String("x") ? 1000
                                                    : kind.toInt();
        for (int i = 0; i < count; ++i)
            bytes += QStringLiteral("12:00:00,%1,%2,%3\r\n")
                         .arg(start + i * interval)
                         .arg(interval)
                         .arg(ms)
                         .toLatin1();
    }
    return bytes;
}

// Writes the day's file for host into folder (ending in "/").
inline bool WriteLogDay(const QString& folder, const QString& host, QDate day,
                        const QByteArray& bytes) {
    QFile file(PingLog::DayFilePath(folder, host, day));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
