// The German texts of the line states: the messages when the line turns "schlecht" and when it
// is good again, the span of the window in words, and the state as the tray's tool tip and the
// headless status line say it. Used by LineAlerts, TrayAlerts and the headless program.
#pragma once

#include "LineWatch.h"

#include <QString>

// "in den letzten 5 Minuten", "in der letzten Minute", "in den letzten 30 Sekunden",
// "in den letzten 2 Stunden": whole seconds under a minute, then whole minutes (rounded) up to
// two hours, then whole hours.
QString WindowSpanText(qint64 seconds);
// "23 %": whole per cent, rounded half to even.
QString WholePercentText(double percent);

// "Echolotse: <host> – 23 % Verlust in den letzten 5 Minuten"; for the round trip
// "– Median 250 ms in den letzten 5 Minuten"; both joined by ", " when both are over.
QString BadSummary(const QString& host, const LineChange& change);
// "69 von 300 Messungen ohne Antwort, Median 12 ms".
QString BadBody(const LineChange& change);
// "Echolotse: <host> wieder gut nach 14 Minuten (Verlust 0 %, Median 12 ms)".
QString GoodSummary(const QString& host, const LineChange& change);
// "Schlecht seit 14:05:09" (the date in front when it was another day), then a line
// "Verlust 0 % in den letzten 5 Minuten".
QString GoodBody(const LineChange& change, const QDateTime& now);

// What the tray's tool tip and the status line add for the state: empty for "gut",
// "schlecht, 23 % Verlust" (or ", Median 250 ms"), "antwortet nicht".
QString LineStateNote(LineState state, const WindowFigures& figures,
                      const LineQualityOptions& options);
