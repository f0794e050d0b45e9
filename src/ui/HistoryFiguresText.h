// The German texts of the history window's figures: a day's figures below its chart, the
// readout's day lines for a past day and the heatmap's hour tool tip. Pure functions.
#pragma once

#include "history/RoundTripFigures.h"

#include <QDate>
#include <QString>

// "Messungen: 86.400 · Fehlschläge: 12 · Verlust: 0,0 %" and on a second line the least,
// median, mean and largest round trip, or that nothing was measured / no reply came.
QString DayFiguresText(const RoundTripFigures& figures);

// "Mo. 05.03.2001, 14–15 Uhr" and the hour's figures, for a heatmap cell.
QString HourCellText(QDate day, int hour, const RoundTripFigures& figures);

// "Mo. 05.03.2001": the short German day name and the date with a four-digit year.
QString DayText(QDate day);

// The readout's day lines on a past day: the date, then the day's figures.
QString PastDayReadoutText(QDate day, const RoundTripFigures& figures);

// Said below the figures when a day's file was larger than the reader reads: "Die Datei ist
// größer als 8 MiB: nur ihr Anfang ist gelesen, 9.992 MiB sind übergangen."
QString PassedOverText(qint64 readBytes, qint64 passedOverBytes);
