// The JSON of the web page's addresses, built with QJsonDocument (so every text, a hostile
// host name included, is escaped as JSON text) from the figures of history/ and quality/:
// nothing here computes a figure of its own. Pure functions: any thread may call them.
#pragma once

#include "LiveStand.h"
#include "path/PathSnapshot.h"
#include "quality/RangeQuality.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// {"fehler": text}
QByteArray ErrorJson(const QString& text);

// /api/stand
QByteArray StandJson(const StandFigures& stand, QDate today);

// /api/tag/DATE: range is the quality of day and the days around it (so that an outage over
// midnight is shown whole); the outages that touch day are listed.
QByteArray DayJson(const QString& host, QDate day, const RangeQuality& range, quint64 number);

// /api/wochen: every day of range.first to range.last, oldest first (a day without a log with
// 0 measurements and null figures).
QByteArray WeeksJson(const RangeQuality& range, int days, const QString& by, quint64 number);

// /api/strecke: {"aktiv": false} without a snapshot.
QByteArray PathJson(const std::optional<PathSnapshot>& path, quint64 number);

// A moment of the log (LogTime.h) as ISO 8601 local time with its offset.
QString IsoMoment(qint64 logSecond);
