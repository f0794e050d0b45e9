// The German texts of the host alerts: the summary line and the details of "antwortet nicht"
// and "antwortet wieder", and how long a host was down in words. Used by HostAlerts.
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

QString DownSummary(const QString& host); // "Echolotse: <host> antwortet nicht"
QString BackSummary(const QString& host); // "Echolotse: <host> antwortet wieder"

// "Keine Antwort seit 14:05:09" (with the date in front of the time when the first failure was
// on another day than now), then a line "Zuletzt: <status text>".
QString DownBody(const QDateTime& firstFailure, const QDateTime& now, const QString& statusText);
// "nach 12 Minuten, Antwortzeit 3 ms".
QString BackBody(qint64 downSeconds, qint32 roundTripMs);

// How long the host was down: "nach 45 Sekunden" under a minute, then whole minutes (rounded)
// "nach 12 Minuten", from an hour on "nach 2 Stunden 5 Minuten", from a day on "nach 1 Tag
// 3 Stunden"; singular forms for 1, a zero remainder left out.
QString DownDurationText(qint64 seconds);

// The tray icon's tool tip: "Echolotse – <status text>" (an en dash between), the name alone
// while there is no outcome to show; a note on the line's state ("schlecht, 23 % Verlust")
// goes between them. The tray module cuts it to its 63 characters.
QString TrayToolTipText(const QString& programName, const QString& statusText,
                        const QString& stateNote = {});

// The tool tip while the host is down: "Echolotse – 127.0.0.1 antwortet nicht seit 20:00:31"
// (the date before the time when the first failure was on another day than now). It keeps
// within maxChars: a host too long for the room is shortened at its end with "…", so the
// sentence stays whole.
QString DownToolTipText(const QString& programName, const QString& host,
                        const QDateTime& firstFailure, const QDateTime& now, qsizetype maxChars);

// The tool tip while measuring is off: "Echolotse – Messung aus".
QString MeasuringOffToolTipText(const QString& programName);
