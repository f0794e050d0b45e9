/*
 * Formats round-trip figures as German text through one shared German locale, so thousands take
 * dots and decimals take commas. Tally and RoundTrips build the count line and the times line.
 * DayFiguresText and HourCellText stack them under an optional heading, and show a single "no
 * measurement" line when the count is zero. PassedOverText reports how much of an oversized file
 * was skipped.
 */
#include "HistoryFiguresText.h"

#include <QLocale>

namespace {

const QLocale& German() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// Whole milliseconds stay whole; a half or a mean gets one decimal, with a comma.
QString Ms(double ms) {
    // The value is whole when truncating it to an integer loses nothing: 12.0 gives "12 ms", 12.5
    // gives "12,5 ms".
    const bool whole = ms == double(qint64(ms));
    return German().toString(ms, 'f', whole ? 0 : 1) + QStringLiteral(" ms");
}

QString Tally(const RoundTripFigures& f) {
    return QStringLiteral("Messungen: %1 · Fehlschläge: %2 · Verlust: %3 %")
        .arg(German().toString(f.measurements), German().toString(f.failures),
             German().toString(f.lossPercent, 'f', 1));
}

QString RoundTrips(const RoundTripFigures& f) {
    // Measurements exist but none was answered: the four times are left out and only "Keine
    // Antwort" is shown.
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
    // The hour becomes a span to the next hour: hour 14 gives "14–15 Uhr", hour 23 gives "23–24
    // Uhr".
    QString text = QStringLiteral("%1, %2–%3 Uhr\n").arg(DayText(day)).arg(hour).arg(hour + 1);
    if (figures.measurements == 0)
        return text + QStringLiteral("Keine Messung in dieser Stunde");
    return text + Tally(figures) + QLatin1Char('\n') + RoundTrips(figures);
}

QString PastDayReadoutText(QDate day, const RoundTripFigures& figures) {
    return DayText(day) + QLatin1Char('\n') + DayFiguresText(figures);
}

QString PassedOverText(qint64 readBytes, qint64 passedOverBytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const auto mib = [](qint64 bytes) {
        const double value = double(bytes) / kMiB;
        // Whole is judged on the bytes, not on the rounded value. Exactly 8 MiB gives "8 MiB", 1.5
        // MiB gives "1,5 MiB", and anything from 10 MiB up drops the decimal, e.g. 12.3 MiB gives
        // "12 MiB".
        const bool whole = bytes % qint64(kMiB) == 0;
        return German().toString(value, 'f', whole || value >= 10 ? 0 : 1) + QStringLiteral(" MiB");
    };
    return QStringLiteral("Die Datei ist größer als %1: nur ihr Anfang ist gelesen, %2 sind "
                          "übergangen.")
        .arg(mib(readBytes), mib(passedOverBytes));
}
