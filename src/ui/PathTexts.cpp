/*
 * Builds the German strings of the path figures: the fixed headers, one row's cells, the
 * route-change and known-route lines, the rounds line and the verdict. Numbers go through a German
 * locale built per call. Times go through ClockText as HH:mm:ss in local time. Missing timings go
 * through MsText's no-value form.
 */
#include "PathTexts.h"

#include "quality/QualityTexts.h"

#include <QDateTime>
#include <QLocale>

namespace {

QString ClockText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

// An absent value is passed as 0 with the flag false, leaving MsText to show its no-value text.
QString OptionalMs(const std::optional<double>& ms) {
    return MsText(ms.value_or(0), ms.has_value());
}

} // namespace

const QStringList& HopTableHeaders() {
    static const QStringList headers = {QStringLiteral("Hop"),          QStringLiteral("Adresse"),
                                        QStringLiteral("Name"),         QStringLiteral("Verlust"),
                                        QStringLiteral("Gesendet"),     QStringLiteral("Letzte"),
                                        QStringLiteral("Mittelwert"),   QStringLiteral("Beste"),
                                        QStringLiteral("Schlechteste"), QStringLiteral("Jitter")};
    return headers;
}

QStringList HopTableCells(const HopRow& row) {
    const QLocale german(QLocale::German, QLocale::Germany);
    QString loss = row.silent ? QStringLiteral("keine Antwort")
                              : german.toString(row.lossPercent, 'f', 1) + QStringLiteral(" %");
    // A directSent of 0 adds nothing, which also keeps the division away from zero. For example, 3
    // lost of 20 reads " · direkt 15,0 %".
    if (row.directSent > 0) // beside it the direct echoes to the hop's own address
        loss += QStringLiteral(" · direkt %1 %")
                    .arg(german.toString(100.0 * row.directLost / row.directSent, 'f', 1));
    // The whole loss text, direct part included, goes inside the parentheses.
    if (row.quietNow) // the host's row stays while the host is silent, and says so
        loss = QStringLiteral("antwortet nicht (%1)").arg(loss);
    return {QString::number(row.hop),
            row.addressText.isEmpty() ? QStringLiteral("???") : row.addressText,
            row.name,
            loss,
            german.toString(row.sent),
            OptionalMs(row.lastMs),
            OptionalMs(row.meanMs),
            OptionalMs(row.bestMs),
            OptionalMs(row.worstMs),
            OptionalMs(row.jitterMs)};
}

QString RouteChangeText(const RouteChange& change) {
    // The two-argument arg fills %3 and %4 in one pass, so a % marker inside an address is not
    // substituted again.
    return QStringLiteral("%1  Hop %2: %3 → %4")
        .arg(ClockText(change.atMs))
        .arg(change.hop)
        .arg(change.fromAddress, change.toAddress);
}

QString KnownRouteText(const KnownRoute& route) {
    QStringList addresses;
    for (const QString& address : route.addresses)
        addresses << address;
    return QStringLiteral("%1 bis %2: %3")
        .arg(ClockText(route.fromMs), ClockText(route.untilMs),
             addresses.join(QStringLiteral(" → ")));
}

QString RoundsText(const PathSnapshot& snapshot) {
    // Zero and negative counts are treated alike, as no round yet.
    if (snapshot.rounds <= 0)
        return QStringLiteral("Noch keine Runde gemessen.");
    return QStringLiteral("%1 %2 seit %3 · Stand %4")
        .arg(QLocale(QLocale::German, QLocale::Germany).toString(snapshot.rounds))
        .arg(snapshot.rounds == 1 ? QStringLiteral("Runde") : QStringLiteral("Runden"))
        .arg(ClockText(snapshot.fromMs), ClockText(snapshot.untilMs));
}

QString VerdictText(const PathSnapshot& snapshot) {
    if (!snapshot.verdict.isEmpty())
        return snapshot.verdict;
    return snapshot.rounds > 0 ? QStringLiteral("Noch kein Urteil über die Strecke.")
                               : QStringLiteral("Noch keine Runde gemessen.");
}
