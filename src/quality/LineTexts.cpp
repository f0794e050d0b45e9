/*
 * Builds the German texts of the line-quality messages and status notes from a LineChange or from
 * window figures. Window lengths are rounded to whole seconds, minutes or hours, and percentages
 * to whole numbers. Times get a date only when they fall on another day than now.
 */
#include "LineTexts.h"

#include "alerts/AlertTexts.h"

#include <QStringList>

#include <cmath>

namespace {
QString Count(qint64 n, const char* one, const char* many) {
    // Only exactly 1 takes the singular. WindowSpanText passes an empty singular because it
    // handles 1 before calling.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

QString MedianText(qint32 ms) {
    return QStringLiteral("Median ") + QString::number(ms) + QStringLiteral(" ms");
}

QString TimeText(const QDateTime& time, const QDateTime& now) {
    QString text = time.time().toString(QStringLiteral("HH:mm:ss"));
    // For example, a time on an earlier day reads "dd.MM.yyyy HH:mm:ss", while one on today's date
    // reads only "HH:mm:ss".
    if (time.date() != now.date())
        text = time.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + text;
    return text;
}
} // namespace

QString WindowSpanText(qint64 seconds) {
    // Zero or negative spans are shown as one second.
    seconds = qMax<qint64>(1, seconds);
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("in der letzten Sekunde")
                            : QStringLiteral("in den letzten ") + Count(seconds, "", "Sekunden");
    // Seconds round to the nearest minute: 89 s give 1 ("in der letzten Minute"), 90 s give 2.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 120)
        return minutes == 1 ? QStringLiteral("in der letzten Minute")
                            : QStringLiteral("in den letzten ") + Count(minutes, "", "Minuten");
    // For example, 7199 s round to 120 minutes and then to (120 + 30) / 60 = 2 hours; 119 minutes
    // would still be shown in minutes.
    const qint64 hours = (minutes + 30) / 60;
    return QStringLiteral("in den letzten ") + Count(hours, "", "Stunden");
}

QString WholePercentText(double percent) {
    // With the default rounding mode, halves go to the even number: 2.5 gives "2 %", 23.4 gives
    // "23 %".
    return QString::number(qint64(std::nearbyint(percent))) + QStringLiteral(" %");
}

QString BadSummary(const QString& host, const LineChange& change) {
    QStringList what;
    // Both reasons can appear together, for example "5 % Verlust, Median 180 ms".
    if (change.byLoss)
        what << WholePercentText(change.figures.lossPercent) + QStringLiteral(" Verlust");
    if (change.byLatency)
        what << MedianText(change.figures.medianMs);
    return QStringLiteral("Echolotse: ") + host + QStringLiteral(" \u2013 ") +
           what.join(QStringLiteral(", ")) + QLatin1Char(' ') +
           WindowSpanText(change.windowSeconds);
}

QString BadBody(const LineChange& change) {
    const WindowFigures& f = change.figures;
    QString text = QString::number(f.failures) + QStringLiteral(" von ") +
                   Count(f.measurements, "Messung", "Messungen") + QStringLiteral(" ohne Antwort");
    // A negative median is left out of the text.
    if (f.medianMs >= 0)
        text += QStringLiteral(", ") + MedianText(f.medianMs);
    return text;
}

QString GoodSummary(const QString& host, const LineChange& change) {
    QString text = QStringLiteral("Echolotse: ") + host + QStringLiteral(" wieder gut ") +
                   DownDurationText(change.badSeconds) + QStringLiteral(" (Verlust ") +
                   WholePercentText(change.figures.lossPercent);
    if (change.figures.medianMs >= 0)
        text += QStringLiteral(", ") + MedianText(change.figures.medianMs);
    return text + QLatin1Char(')');
}

// The badSince moment is shown with a date only when it is not on now's date.
QString GoodBody(const LineChange& change, const QDateTime& now) {
    return QStringLiteral("Schlecht seit ") + TimeText(change.badSince, now) +
           QStringLiteral("\nVerlust ") + WholePercentText(change.figures.lossPercent) +
           QLatin1Char(' ') + WindowSpanText(change.windowSeconds);
}

QString LineStateNote(LineState state, const WindowFigures& figures,
                      const LineQualityOptions& options) {
    switch (state) {
    case LineState::Good:
        return QString();
    // An outage note is the state name alone, with no figures.
    case LineState::Down:
        return LineStateName(state);
    case LineState::Bad:
        break;
    }
    QString text = LineStateName(state);
    // Loss is shown only with the loss trigger on and at least one measurement in the window.
    if (options.LossTrigger() && figures.measurements > 0)
        text += QStringLiteral(", ") + WholePercentText(figures.lossPercent) +
                QStringLiteral(" Verlust");
    // The median is shown at or above the good latency threshold: with bad 200 and good 160, a
    // median of 170 is shown.
    if (options.LatencyTrigger() && figures.medianMs >= options.latencyGoodMs)
        text += QStringLiteral(", ") + MedianText(figures.medianMs);
    return text;
}
