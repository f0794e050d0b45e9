/*
 * Turns figures into the readout's German text: counts use the German locale's digit grouping,
 * milliseconds a decimal comma. SecondsOfColumn maps a pixel column to whole seconds;
 * ColumnReadoutText and DayReadoutText each end early when there is nothing measured or no reply,
 * and ReadoutText joins them.
 */
#include "ReadoutText.h"

#include "DaySample.h"

#include <QLocale>
#include <algorithm>

namespace {

const QLocale& German() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString Count(qint64 n, const char* one, const char* many) {
    // Exactly 1 takes the singular; 1234 gives "1.234 Messungen".
    return German().toString(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

// Whole milliseconds stay whole; a half or a mean gets one decimal, with a comma.
QString Ms(double ms) {
    // 12.0 gives "12 ms", 12.5 gives "12,5 ms".
    const bool whole = ms == double(qint64(ms));
    return German().toString(ms, 'f', whole ? 0 : 1) + QStringLiteral(" ms");
}

QString ClockText(qint32 second) {
    // Seconds are dropped; 86400 gives "24:00".
    const qint32 minutes = second / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString Tally(const RoundTripFigures& f) {
    return Count(f.measurements, "Messung", "Messungen") + QStringLiteral(", ") +
           Count(f.failures, "Fehlschlag", "Fehlschläge");
}

} // namespace

ColumnSeconds SecondsOfColumn(int column, int columns) {
    // Keeps the division and the column in range for a zero width or a column outside the chart.
    columns = std::max(columns, 1);
    column = std::clamp(column, 0, columns - 1);
    // Column c covers the stretch [c, c + 1) * 86400 / columns of the day.
    const qint64 from = qint64(column) * kDaySeconds;
    const qint64 to = qint64(column + 1) * kDaySeconds;
    ColumnSeconds span;
    span.first = qint32(from / columns);
    // Rounding the end up makes a second shared by two columns belong to both: with 1000 columns,
    // column 0 gets seconds 0 to 86 and column 1 gets 86 to 172, as 86400 / 1000 = 86.4.
    span.last = qint32((to + columns - 1) / columns) - 1;
    return span;
}

QString SpanText(const ColumnSeconds& span) {
    // The end is shown one second later so the span reaches the end of its last second: seconds 86
    // to 172 read "00:01–00:02".
    return ClockText(span.first) + QChar(0x2013) + ClockText(span.last + 1);
}

QString ColumnReadoutText(const ColumnSeconds& span, const RoundTripFigures& column) {
    QString text = SpanText(span) + QLatin1Char('\n');
    // Nothing measured: only the span and that line.
    if (column.measurements == 0)
        return text + QStringLiteral("Keine Messung in dieser Zeit");
    text += Tally(column) + QLatin1Char('\n');
    // Only failures: no round trip to show.
    if (column.Replies() == 0)
        return text + QStringLiteral("Keine Antwort");
    return text + QStringLiteral("Antwortzeit: kleinste %1, Median %2, größte %3")
                      .arg(Ms(column.leastMs), Ms(column.medianMs), Ms(column.largestMs));
}

QString DayReadoutText(const RoundTripFigures& day) {
    QString text = QStringLiteral("Heute: ") + Tally(day);
    if (day.measurements == 0)
        return text;
    text += QStringLiteral(", Verlust ") + German().toString(day.lossPercent, 'f', 1) +
            QStringLiteral(" %");
    if (day.Replies() == 0)
        return text + QStringLiteral("\nKeine Antwort");
    return text + QStringLiteral("\nAntwortzeit: kleinste %1, Median %2, Mittelwert %3, größte %4")
                      .arg(Ms(day.leastMs), Ms(day.medianMs), Ms(day.meanMs), Ms(day.largestMs));
}

QString ReadoutText(const ColumnSeconds& span, const RoundTripFigures& column,
                    const RoundTripFigures& day) {
    return ColumnReadoutText(span, column) + QStringLiteral("\n\n") + DayReadoutText(day);
}
