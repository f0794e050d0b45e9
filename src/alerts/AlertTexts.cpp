#include "AlertTexts.h"

namespace {
QString Count(qint64 n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}
} // namespace

QString DownSummary(const QString& host) {
    return QStringLiteral("Echolotse: ") + host + QStringLiteral(" antwortet nicht");
}

QString BackSummary(const QString& host) {
    return QStringLiteral("Echolotse: ") + host + QStringLiteral(" antwortet wieder");
}

QString DownBody(const QDateTime& firstFailure, const QDateTime& now, const QString& statusText) {
    QString since = firstFailure.time().toString(QStringLiteral("HH:mm:ss"));
    if (firstFailure.date() != now.date())
        since =
            firstFailure.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + since;
    return QStringLiteral("Keine Antwort seit ") + since + QStringLiteral("\nZuletzt: ") +
           statusText;
}

QString BackBody(qint64 downSeconds, qint32 roundTripMs) {
    return DownDurationText(downSeconds) + QStringLiteral(", Antwortzeit ") +
           QString::number(roundTripMs) + QStringLiteral(" ms");
}

QString DownDurationText(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return QStringLiteral("nach ") + Count(seconds, "Sekunde", "Sekunden");
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("nach ") + Count(minutes, "Minute", "Minuten");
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
    for (const QString& part : {stateNote, statusText})
        if (!part.isEmpty())
            text += QStringLiteral(" \u2013 ") + part;
    return text;
}
