#include "HistoryFiguresText.h"

#include <QLocale>

namespace {

const QLocale& German() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// Whole milliseconds stay whole; a half or a mean gets one decimal, with a comma.
QString Ms(double ms) {
    const bool whole = ms == double(qint64(ms));
    return German().toString(ms, 'f', whole ? 0 : 1) + QStringLiteral(" ms");
}

QString Tally(const RoundTripFigures& f) {
    return QStringLiteral("Messungen: %1 · Fehlschläge: %2 · Verlust: %3 %")
        .arg(German().toString(f.measurements), German().toString(f.failures),
             German().toString(f.lossPercent, 'f', 1));
}

QString RoundTrips(const RoundTripFigures& f) {
    if (f.Replies() == 0)
        return QStringLiteral("Keine Antwort");
    return QStringLiteral("Antwortzeit: kleinste %1 · Median %2 · Mittelwert %3 · größte %4")
        .arg(Ms(f.leastMs), Ms(f.medianMs), Ms(f.meanMs), Ms(f.largestMs));
}

} // namespace

QString DayText(QDate day) {
    return German().toString(day, QStringLiteral("ddd dd.MM.yyyy"));
}

QString DayFiguresText(const RoundTripFigures& figures) {
    if (figures.measurements == 0)
        return QStringLiteral("Keine Messung an diesem Tag");
    return Tally(figures) + QLatin1Char('\n') + RoundTrips(figures);
}

QString HourCellText(QDate day, int hour, const RoundTripFigures& figures) {
    QString text = QStringLiteral("%1, %2–%3 Uhr\n").arg(DayText(day)).arg(hour).arg(hour + 1);
    if (figures.measurements == 0)
        return text + QStringLiteral("Keine Messung in dieser Stunde");
    return text + Tally(figures) + QLatin1Char('\n') + RoundTrips(figures);
}

QString PastDayReadoutText(QDate day, const RoundTripFigures& figures) {
    return DayText(day) + QLatin1Char('\n') + DayFiguresText(figures);
}
