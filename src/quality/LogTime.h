// A moment of the log as one number: the day's Julian day number times 86400 plus the second
// of the day, as the log's wall-clock seconds count them (a day of the log always has 86400 of
// them, whatever the clock did). Stretches that run over midnight are plain differences.
#pragma once

#include "history/DaySample.h"

#include <QDate>
#include <QtGlobal>

inline qint64 LogSecond(QDate day, qint64 secondOfDay) {
    return day.toJulianDay() * kDaySeconds + secondOfDay;
}
inline QDate DayOfLogSecond(qint64 logSecond) {
    return QDate::fromJulianDay(logSecond / kDaySeconds);
}
inline qint32 SecondOfLogSecond(qint64 logSecond) {
    return qint32(logSecond % kDaySeconds);
}
