// The German texts of the chart's readout: the time span of a pixel column, what was measured
// in it and the day's figures. Pure functions; the readout in ui/ shows them as a tool tip.
#pragma once

#include "RoundTripFigures.h"

#include <QString>

// The whole seconds a pixel column covers: every second whose stretch of the day touches the
// column, as the chart draws a bar on every column its stretch touches.
struct ColumnSeconds {
    qint32 first = 0;
    qint32 last = 0;
};
ColumnSeconds SecondsOfColumn(int column, int columns);

// "14:05–14:07": the start of the first and the end of the last second, hours and minutes;
// the day's end is "24:00".
QString SpanText(const ColumnSeconds& span);

// The column's lines: its span, then "3 Messungen, 1 Fehlschlag" and the least, middle and
// largest round trip, or that nothing was measured, or that no reply came.
QString ColumnReadoutText(const ColumnSeconds& span, const RoundTripFigures& column);

// The day's lines: measurements, failures, loss in per cent, least / median / mean / largest.
QString DayReadoutText(const RoundTripFigures& day);

// The whole tool tip: the column's lines, a blank line, the day's lines.
QString ReadoutText(const ColumnSeconds& span, const RoundTripFigures& column,
                    const RoundTripFigures& day);
