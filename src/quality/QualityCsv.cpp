/*
 * Appends five quality columns to each row of an hour CSV. The first line gets the column names.
 * Every later line is split at its first two commas into a date text and an hour text, which
 * Columns looks up in the range's day summaries and its outage and bad-stretch lists. Rows that
 * cannot be split, whose day is missing or whose hour has no measurement get five empty fields, so
 * each row grows by the same five fields. The input is walked line by line through views, and each
 * output line ends in a newline.
 */
#include "QualityCsv.h"

#include "LogTime.h"

#include <algorithm>

namespace {

// "Verfügbarkeit" in UTF-8, whatever the source file's encoding is taken to be.
constexpr char kColumns[] = ",Verf\xC3\xBC"
                            "gbarkeit %,P95,Jitter,Ausfall s,Schlecht s";

// The seconds of from..to that the spans cover (they do not overlap one another).
template <typename Span>
qint64 CoveredSeconds(const std::vector<Span>& spans, qint64 from, qint64 to) {
    qint64 seconds = 0;
    // Each span adds its overlap with from..to, clamped at zero; a span 3500..3700 against
    // 3600..7200 adds 100, and a span wholly outside adds 0.
    for (const Span& span : spans)
        seconds += std::max<qint64>(0, std::min(span.end, to) - std::max(span.start, from));
    return seconds;
}

// The date must be exactly yyyy-MM-dd and held by the range, and the hour must parse as an
// integer; any miss gives the five empty fields rather than an error.
QByteArray Columns(const RangeQuality& range, QByteArrayView date, QByteArrayView hourText) {
    const DayQuality* day = range.Day(
        QDate::fromString(QString::fromLatin1(date.toByteArray()), QStringLiteral("yyyy-MM-dd")));
    bool ok = false;
    const int hour = QByteArray(hourText.data(), hourText.size()).toInt(&ok);
    // The hour indexes the day's per-hour arrays, so it must lie in 0..kHoursPerDay-1.
    if (!day || !ok || hour < 0 || hour >= kHoursPerDay)
        return ",,,,,";
    const RoundTripFigures& figures = day->hours.hours[size_t(hour)];
    // Without a measurement even the outage and bad seconds stay empty.
    if (figures.measurements == 0)
        return ",,,,,";
    QByteArray out = ",";
    // 3597 replies of 3600 measurements give 99.92.
    out += QByteArray::number(100.0 * double(figures.Replies()) / double(figures.measurements), 'f',
                              2);
    out += ',';
    // P95 is left empty when no reply came.
    if (figures.Replies() > 0)
        out += QByteArray::number(day->hourP95Ms[size_t(hour)]);
    out += ',';
    const JitterTally& jitter = day->hourJitter[size_t(hour)];
    if (jitter.HasPairs())
        out += QByteArray::number(jitter.JitterMs(), 'f', 1);
    // The hour's window starts hour × 3600 seconds into the day on the log clock; hour 14 starts
    // at second 50400.
    const qint64 from = LogSecond(day->day, qint64(hour) * 3600);
    out += ',';
    out += QByteArray::number(CoveredSeconds(range.outages, from, from + 3600));
    out += ',';
    out += QByteArray::number(CoveredSeconds(range.badStretches, from, from + 3600));
    return out;
}

} // namespace

QByteArray AddQualityColumns(const QByteArray& hourCsv, const RangeQuality& range) {
    QByteArray out;
    // The output is about a quarter longer than the input, so the reserve is that estimate plus
    // some spare bytes.
    out.reserve(hourCsv.size() * 5 / 4 + 64);
    qsizetype start = 0;
    bool header = true;
    while (start < hourCsv.size()) {
        qsizetype end = hourCsv.indexOf('\n', start);
        if (end < 0)
            end = hourCsv.size();
        // A view into hourCsv, so no line is copied before it is appended.
        const QByteArrayView line(hourCsv.constData() + start, end - start);
        out += line;
        if (header) {
            out += kColumns;
            header = false;
        } else {
            const qsizetype comma = line.indexOf(',');
            // In "a,b,c" the first comma is at 1 and the second at 3, giving date "a" and hour
            // "b".
            const qsizetype second = comma < 0 ? -1 : line.indexOf(',', comma + 1);
            out += second < 0 ? QByteArray(",,,,,")
                              : Columns(range, line.first(comma),
                                        line.sliced(comma + 1, second - comma - 1));
        }
        out += '\n';
        // Skips the newline; on a last line without one, end is the size, start passes it and the
        // loop ends.
        start = end + 1;
    }
    return out;
}
