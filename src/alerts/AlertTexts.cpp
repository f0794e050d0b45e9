/*
 * Builds the German alert and tool-tip texts from plain values, keeping no state between calls.
 * DownBody and DownToolTipText share SinceText for the first failure's moment, and BackBody starts
 * with DownDurationText.
 */
#include "AlertTexts.h"

namespace {
// Only exactly 1 takes the singular form; 0 gives "0 Sekunden".
QString Count(qint64 n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

// "14:05:09", with "12.03.2026 " in front when the moment was on another day than now.
QString SinceText(const QDateTime& since, const QDateTime& now) {
    QString text = since.time().toString(QStringLiteral("HH:mm:ss"));
    if (since.date() != now.date())
        text = since.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + text;
    return text;
}
} // namespace

QString DownSummary(const QString& host) {
    return QStringLiteral("Echolotse: ") + host + QStringLiteral(" antwortet nicht");
}

QString BackSummary(const QString& host) {
    return QStringLiteral("Echolotse: ") + host + QStringLiteral(" antwortet wieder");
}

QString DownBody(const QDateTime& firstFailure, const QDateTime& now, const QString& statusText) {
    return QStringLiteral("Keine Antwort seit ") + SinceText(firstFailure, now) +
           QStringLiteral("\nZuletzt: ") + statusText;
}

QString BackBody(qint64 downSeconds, qint32 roundTripMs) {
    return DownDurationText(downSeconds) + QStringLiteral(", Antwortzeit ") +
           QString::number(roundTripMs) + QStringLiteral(" ms");
}

QString DownDurationText(qint64 seconds) {
    // A negative span, as from a clock set back, reads as "nach 0 Sekunden".
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return QStringLiteral("nach ") + Count(seconds, "Sekunde", "Sekunden");
    // Rounded to the nearest minute, a half minute up: 89 s gives 1, 90 s gives 2, and 3570 s
    // gives 60, which moves on to hours.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("nach ") + Count(minutes, "Minute", "Minuten");
    // Hours are cut from the rounded minutes and the rest shown as minutes: 7530 s is 126 minutes,
    // "nach 2 Stunden 6 Minuten".
    const qint64 hours = minutes / 60;
    if (hours < 24) {
        QString text = QStringLiteral("nach ") + Count(hours, "Stunde", "Stunden");
        if (minutes % 60)
            text += QLatin1Char(' ') + Count(minutes % 60, "Minute", "Minuten");
        return text;
    }
    // "nach" takes the dative: "nach 1 Tag", "nach 3 Tagen".
    QString text = QStringLiteral("nach ") + Count(hours / 24, "Tag", "Tagen");
    if (hours % 24)
        text += QLatin1Char(' ') + Count(hours % 24, "Stunde", "Stunden");
    return text;
}

QString TrayToolTipText(const QString& programName, const QString& statusText,
                        const QString& stateNote) {
    QString text = programName;
    // The state note comes before the status text, and an empty part is skipped together with its
    // dash.
    for (const QString& part : {stateNote, statusText})
        if (!part.isEmpty())
            text += QStringLiteral(" \u2013 ") + part;
    return text;
}

QString DownToolTipText(const QString& programName, const QString& host,
                        const QDateTime& firstFailure, const QDateTime& now, qsizetype maxChars) {
    const QString head = programName + QStringLiteral(" \u2013 ");
    const QString tail = QStringLiteral(" antwortet nicht seit ") + SinceText(firstFailure, now);
    // When head and tail alone reach maxChars, room is 0 or less and the host is shown whole.
    const qsizetype room = maxChars - head.size() - tail.size();
    QString shown = host;
    // With room 10 and a host of 15 characters, 9 are kept and the ellipsis makes 10.
    if (shown.size() > room && room > 0) {
        qsizetype keep = room - 1; // the ellipsis takes one character
        if (keep > 0 && shown.at(keep - 1).isHighSurrogate())
            --keep; // never half a character made of two UTF-16 units
        shown = shown.left(keep) + QStringLiteral("\u2026");
    }
    return head + shown + tail;
}

QString MeasuringOffToolTipText(const QString& programName) {
    return programName + QStringLiteral(" \u2013 Messung aus");
}
