/*
 * Turns the live stand, a range's day figures and a path snapshot into compact JSON bodies with
 * German keys for the page's API addresses. Each public function fills one QJsonObject from
 * figures computed elsewhere and hands it to Compact. Figures that have no value (no replies, no
 * jitter pairs, an empty optional) become JSON null rather than 0, so a missing median is not read
 * as 0 ms. DayJson and WeeksJson both walk a RangeQuality: DayJson picks out the outages and bad
 * stretches that touch its day, and WeeksJson lists every calendar day of the range. Picture links
 * carry a number as v=, so a new number gives a new address.
 */
#include "WebJson.h"

#include "quality/LineTexts.h"
#include "quality/LogTime.h"
#include "quality/QualityTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>

namespace {

// Compact form has no whitespace between tokens, and WebSite hashes these exact bytes for the
// stand's and the path's ETag.
QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Callers pass as given whether the figure means anything, such as whether any reply came; with no
// replies, a median of 0 is sent as null and not as 0.
QJsonValue MsOrNull(bool given, double ms) {
    return given ? QJsonValue(ms) : QJsonValue(QJsonValue::Null);
}

// An empty optional becomes JSON null; a present one becomes its value.
QJsonValue Optional(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The YYYY-MM-DD form, used for the date keys and inside picture paths that WebSite's DateIn
// parses back.
QString DayText(QDate day) {
    return day.toString(Qt::ISODate);
}

// The outage sentence the page shows. The failure count gets its own arg call because the
// three-argument call takes only texts.
QString OutageText(const Outage& outage) {
    return QStringLiteral("Ausfall von %1 bis %2 (%3), %4 Messungen ohne Antwort")
        .arg(MomentText(outage.start), MomentText(outage.end),
             DurationText(outage.DurationSeconds()))
        .arg(outage.failures);
}

// The same kind of sentence for a bad stretch, with its loss as a formatted percentage.
QString BadStretchText(const BadStretch& stretch) {
    return QStringLiteral("Schlecht von %1 bis %2 (%3), %4 Verlust")
        .arg(MomentText(stretch.start), MomentText(stretch.end),
             DurationText(stretch.DurationSeconds()), PercentText(stretch.LossPercent()));
}

// A given day with number 42 gives /bild/tag/<day>.png?v=42, so every new number makes the browser
// ask for the picture again.
QString ByDayPicture(QDate day, quint64 number) {
    return QStringLiteral("/bild/tag/%1.png?v=%2").arg(DayText(day)).arg(number);
}

} // namespace

// Rebuilds local wall-clock time from the log second: its day plus its seconds since midnight.
// Converting to the same offset keeps the moment but makes toString write the offset explicitly.
QString IsoMoment(qint64 logSecond) {
    const QDateTime local(DayOfLogSecond(logSecond),
                          QTime(0, 0).addSecs(SecondOfLogSecond(logSecond)));
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray ErrorJson(const QString& text) {
    return Compact(QJsonObject{{QStringLiteral("fehler"), text}});
}

// While measuring is off, zustand is "aus" whatever state the figures still hold.
QByteArray StandJson(const StandFigures& stand, QDate today) {
    QJsonObject object;
    object.insert(QStringLiteral("host"), stand.host);
    object.insert(QStringLiteral("messung"), stand.measuring);
    object.insert(QStringLiteral("zustand"),
                  stand.measuring ? LineStateName(stand.state) : QStringLiteral("aus"));
    object.insert(QStringLiteral("zustandText"), stand.stateText);
    if (stand.hasLast) {
        // This is the same offset conversion as in IsoMoment, so the time string carries its
        // offset.
        const QDateTime at = stand.lastTime.toOffsetFromUtc(stand.lastTime.offsetFromUtc());
        object.insert(QStringLiteral("letzte"),
                      QJsonObject{{QStringLiteral("zeit"), at.toString(Qt::ISODate)},
                                  {QStringLiteral("ok"), stand.lastOk},
                                  {QStringLiteral("ms"),
                                   stand.lastOk ? QJsonValue(stand.lastMs) : QJsonValue()},
                                  {QStringLiteral("status"), stand.lastStatus}});
    } else {
        // With no measurement yet, letzte is present as null rather than missing.
        object.insert(QStringLiteral("letzte"), QJsonValue());
    }
    object.insert(QStringLiteral("verlustProzent"), stand.lossPercent);
    // JSON numbers are doubles: the count stays exact up to 2^53.
    object.insert(QStringLiteral("nummer"), double(stand.number));
    // This is the server's date, not the browser's.
    object.insert(QStringLiteral("heute"), DayText(today));
    return Compact(object);
}

// The range also holds the neighbouring days. A day with no entry is stood in for by an empty
// DayQuality, so counts come out 0 and latency figures null, and its hour list stays empty.
QByteArray DayJson(const QString& host, QDate day, const RangeQuality& range, quint64 number) {
    const DayQuality* quality = range.Day(day);
    const DayQuality empty{};
    // The reference points either at the range's day or at empty, and both outlive every use
    // below.
    const DayQuality& q = quality ? *quality : empty;
    const RoundTripFigures figures = q.Figures();
    // With no replies, the median and p95 are meaningless and are sent as null.
    const bool replies = figures.Replies() > 0;
    QJsonObject object;
    object.insert(QStringLiteral("datum"), DayText(day));
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("messungen"), double(figures.measurements));
    object.insert(QStringLiteral("fehler"), double(figures.failures));
    object.insert(QStringLiteral("verfuegbarkeitProzent"), q.AvailabilityPercent());
    object.insert(QStringLiteral("verlustProzent"), figures.lossPercent);
    object.insert(QStringLiteral("medianMs"), MsOrNull(replies, figures.medianMs));
    object.insert(QStringLiteral("p95Ms"), MsOrNull(replies, q.P95Ms()));
    // Jitter needs pairs of measurements; without any pair it is null.
    object.insert(QStringLiteral("jitterMs"), MsOrNull(q.jitter.HasPairs(), q.jitter.JitterMs()));

    // The day's bounds in log seconds, taken as the half-open interval from dayStart to dayEnd.
    const qint64 dayStart = LogSecond(day, 0);
    const qint64 dayEnd = dayStart + kDaySeconds;
    QJsonArray outages;
    for (const Outage& outage : range.outages) {
        // An outage counts when it overlaps the day. One from 23:50 to 00:10 is listed on both
        // days with its whole start and end, because the range also covers the days around it.
        if (outage.end <= dayStart || outage.start >= dayEnd)
            continue;
        outages.append(
            QJsonObject{{QStringLiteral("beginn"), IsoMoment(outage.start)},
                        {QStringLiteral("ende"), IsoMoment(outage.end)},
                        {QStringLiteral("dauerSekunden"), double(outage.DurationSeconds())},
                        {QStringLiteral("messungen"), double(outage.failures)},
                        {QStringLiteral("text"), OutageText(outage)}});
    }
    object.insert(QStringLiteral("ausfaelle"), outages);

    QJsonArray bad;
    for (const BadStretch& stretch : range.badStretches) {
        // This is the same overlap test as for outages.
        if (stretch.end <= dayStart || stretch.start >= dayEnd)
            continue;
        bad.append(QJsonObject{{QStringLiteral("beginn"), IsoMoment(stretch.start)},
                               {QStringLiteral("ende"), IsoMoment(stretch.end)},
                               {QStringLiteral("dauerSekunden"), double(stretch.DurationSeconds())},
                               {QStringLiteral("messungen"), double(stretch.measurements)},
                               {QStringLiteral("fehler"), double(stretch.failures)},
                               {QStringLiteral("verlustProzent"), stretch.LossPercent()},
                               {QStringLiteral("text"), BadStretchText(stretch)}});
    }
    object.insert(QStringLiteral("schlechteZeiten"), bad);

    QJsonArray hours;
    // Only a day with data gets its rows of hours; an unlogged day sends an empty array instead of
    // all-zero rows.
    if (quality) {
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            const RoundTripFigures& h = q.hours.hours[size_t(hour)];
            hours.append(
                QJsonObject{{QStringLiteral("stunde"), hour},
                            {QStringLiteral("messungen"), double(h.measurements)},
                            {QStringLiteral("fehler"), double(h.failures)},
                            {QStringLiteral("verlustProzent"), h.lossPercent},
                            {QStringLiteral("medianMs"), MsOrNull(h.Replies() > 0, h.medianMs)}});
        }
    }
    object.insert(QStringLiteral("stunden"), hours);
    object.insert(QStringLiteral("bild"), ByDayPicture(day, number));
    return Compact(object);
}

QByteArray WeeksJson(const RangeQuality& range, int days, const QString& by, quint64 number) {
    QJsonArray list;
    // Every calendar day from first to last inclusive is listed, logged or not. If first is
    // invalid, the loop never runs.
    for (QDate day = range.first; day.isValid() && day <= range.last; day = day.addDays(1)) {
        const DayQuality* quality = range.Day(day);
        // A day with no entry gets default figures.
        const RoundTripFigures figures = quality ? quality->Figures() : RoundTripFigures{};
        const bool measured = figures.measurements > 0;
        list.append(QJsonObject{
            {QStringLiteral("datum"), DayText(day)},
            {QStringLiteral("messungen"), double(figures.measurements)},
            {QStringLiteral("verfuegbarkeitProzent"),
             MsOrNull(measured, measured ? quality->AvailabilityPercent() : 0)},
            {QStringLiteral("verlustProzent"), MsOrNull(measured, figures.lossPercent)},
            {QStringLiteral("medianMs"), MsOrNull(figures.Replies() > 0, figures.medianMs)}});
    }
    QJsonObject object;
    object.insert(QStringLiteral("tage"), days);
    object.insert(QStringLiteral("nach"), by);
    object.insert(QStringLiteral("liste"), list);
    // The link carries days, by and the number, so each combination and each new measurement has
    // its own address.
    object.insert(
        QStringLiteral("bild"),
        QStringLiteral("/bild/wochen.png?tage=%1&nach=%2&v=%3").arg(days).arg(by).arg(number));
    return Compact(object);
}

// With no snapshot, the body is only {"aktiv": false}. Otherwise there is one object per hop, with
// null for each latency that the hop did not give.
QByteArray PathJson(const std::optional<PathSnapshot>& path, quint64 number) {
    if (!path)
        return Compact(QJsonObject{{QStringLiteral("aktiv"), false}});
    QJsonArray hops;
    for (const HopRow& row : path->rows) {
        hops.append(QJsonObject{{QStringLiteral("hop"), row.hop},
                                {QStringLiteral("adresse"), row.addressText},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("verlustProzent"), row.lossPercent},
                                {QStringLiteral("gesendet"), row.sent},
                                {QStringLiteral("letzteMs"), Optional(row.lastMs)},
                                {QStringLiteral("mittelMs"), Optional(row.meanMs)},
                                {QStringLiteral("besteMs"), Optional(row.bestMs)},
                                {QStringLiteral("schlechtesteMs"), Optional(row.worstMs)},
                                {QStringLiteral("jitterMs"), Optional(row.jitterMs)},
                                {QStringLiteral("stumm"), row.silent},
                                {QStringLiteral("direktGesendet"), row.directSent},
                                {QStringLiteral("direktVerloren"), row.directLost},
                                {QStringLiteral("antwortetNicht"), row.quietNow}});
    }
    // The picture link is versioned by the measurement number.
    return Compact(QJsonObject{
        {QStringLiteral("aktiv"), true},
        {QStringLiteral("host"), path->host},
        {QStringLiteral("ziel"), path->targetText},
        {QStringLiteral("urteil"), path->verdict},
        {QStringLiteral("hops"), hops},
        {QStringLiteral("bild"), QStringLiteral("/bild/strecke.png?v=%1").arg(number)}});
}
