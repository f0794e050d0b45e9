/*
 * Builds the export in memory as bytes: the fixed header, then for each given day one row per
 * hour, taken from the day's hours array by index. AppendHour writes the counts first and stops
 * early with empty fields once the later values have nothing to describe, so every row has the
 * same nine columns.
 */
#include "HourFiguresCsv.h"

namespace {

// "Fehlschläge" in UTF-8, whatever the source file's encoding is taken to be.
constexpr char kHeader[] =
    "Datum,Stunde,Messungen,Fehlschl\xC3\xA4ge,Verlust %,Min,Median,Mittelwert,Max\n";

QByteArray OneDecimal(double value) {
    return QByteArray::number(value, 'f', 1);
}

void AppendHour(QByteArray& out, const QByteArray& date, int hour, const RoundTripFigures& f) {
    out += date;
    out += ',';
    out += QByteArray::number(hour);
    out += ',';
    out += QByteArray::number(f.measurements);
    out += ',';
    out += QByteArray::number(f.failures);
    // No measurements: loss, least, median, mean and largest are all left as five empty fields.
    if (f.measurements == 0) {
        out += ",,,,,\n";
        return;
    }
    out += ',';
    out += OneDecimal(f.lossPercent);
    // Only failures: the loss is written, the four round-trip fields stay empty.
    if (f.Replies() <= 0) {
        out += ",,,,\n"; // no reply: no round trip to give
        return;
    }
    out += ',';
    out += QByteArray::number(f.leastMs);
    out += ',';
    out += OneDecimal(f.medianMs);
    out += ',';
    out += OneDecimal(f.meanMs);
    out += ',';
    out += QByteArray::number(f.largestMs);
    out += '\n';
}

} // namespace

QByteArray HourFiguresCsv(const std::vector<DayHourFigures>& days, const QDateTime& now) {
    QByteArray out(kHeader);
    // Only a capacity hint of about 48 bytes per row; the output is correct whatever the rows'
    // real length.
    out.reserve(out.size() + qsizetype(days.size()) * kHoursPerDay * 48);
    for (const DayHourFigures& day : days) {
        const QByteArray date = day.day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        int hours = kHoursPerDay;
        if (now.isValid() && day.day >= now.date())
            hours = day.day == now.date() ? now.time().hour() + 1 : 0;
        for (int hour = 0; hour < hours; ++hour)
            AppendHour(out, date, hour, day.hours[size_t(hour)]);
    }
    return out;
}
