/*
 * Formats quality figures as German display text. Clock times are zero-padded, durations are split
 * into days, hours, minutes and seconds, and per cents and milliseconds go through one German
 * locale, so decimals use a comma. QualityLineText joins these into one line and leaves out the
 * parts that need replies or jitter pairs when there are none.
 */
#include "QualityTexts.h"

#include "LogTime.h"

#include <QLocale>
#include <algorithm>

namespace {

const QLocale& German() {
    // Built once on first use; C++ makes this static initialisation thread-safe.
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString TwoDigits(qint64 value) {
    // 5 becomes "05"; values of 100 or more keep all their digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString TimeOfDayText(qint64 secondOfDay) {
    // Hours are not wrapped at 24, so 86400 gives "24:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(TwoDigits(secondOfDay / 3600), TwoDigits(secondOfDay / 60 % 60),
             TwoDigits(secondOfDay % 60));
}

QString MomentText(qint64 logSecond) {
    return DayOfLogSecond(logSecond).toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
           TimeOfDayText(SecondOfLogSecond(logSecond));
}

QString DurationText(qint64 seconds) {
    // Negative durations are shown as "0 s".
    seconds = std::max<qint64>(seconds, 0);
    // 93905 s gives 1 day, 2 hours, 5 minutes and 5 seconds, shown as "1 d 02 h 05 min": the day
    // form drops the seconds.
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds / 3600 % 24;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    if (days > 0)
        return QStringLiteral("%1 d %2 h %3 min")
            .arg(days)
            .arg(TwoDigits(hours), TwoDigits(minutes));
    if (hours > 0)
        return QStringLiteral("%1 h %2 min %3 s")
            .arg(hours)
            .arg(TwoDigits(minutes), TwoDigits(rest));
    if (minutes > 0)
        return QStringLiteral("%1 min %2 s").arg(minutes).arg(TwoDigits(rest));
    return QStringLiteral("%1 s").arg(rest);
}

QString PercentText(double percent) {
    return German().toString(percent, 'f', 2) + QStringLiteral(" %");
}

QString MsText(double ms, bool given) {
    if (!given)
        return QStringLiteral("–");
    // 12.0 shows as "12 ms" and 12.5 as "12,5 ms".
    const bool whole = ms == double(qint64(ms));
    return German().toString(ms, 'f', whole ? 0 : 1) + QStringLiteral(" ms");
}

QString QualityLineText(const RoundTripFigures& figures, double availability, qint32 p95Ms,
                        const JitterTally& jitter) {
    if (figures.measurements == 0)
        return QStringLiteral("Keine Messung");
    QString text = QStringLiteral("Verfügbarkeit %1 · Verlust %2")
                       .arg(PercentText(availability), PercentText(figures.lossPercent));
    // Median and P95 appear only when a reply came, jitter only when there is a pair.
    if (figures.Replies() > 0)
        text +=
            QStringLiteral(" · Median %1 · P95 %2").arg(MsText(figures.medianMs), MsText(p95Ms));
    if (jitter.HasPairs())
        text += QStringLiteral(" · Jitter %1").arg(MsText(jitter.JitterMs()));
    return text;
}
