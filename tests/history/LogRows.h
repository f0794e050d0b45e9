// Test support for the history tests: log rows as the program writes them, from a compact
// "seconds/interval/ms" list.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

inline const QByteArray kLogHeader = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";

inline QByteArray LogRow(int seconds, int interval, int ms) {
    return QStringLiteral("12:00:00,%1,%2,%3\r\n").arg(seconds).arg(interval).arg(ms).toLatin1();
}

// "0/60/10 60/60/20" -> two rows (no header).
inline QByteArray LogRows(const QString& compact) {
    QByteArray rows;
    for (const QString& part : compact.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char('/'));
        rows += LogRow(f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt());
    }
    return rows;
}
