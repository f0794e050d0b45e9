/*
 * Answers one page request. Serve refuses methods other than GET and HEAD and paths outside a
 * plain character set, then Route maps the path to a static resource, a JSON address or a picture.
 * Costly answers go through KeptOrMade: it tags them with an ETag made from a version and the
 * host, answers 304 when the client holds that tag, and otherwise reuses or makes the body in a
 * small cache that drops the least recently used entry. Range reads day logs through a day cache
 * that is emptied when the host changes. Serve keeps its cancel check in a member for one request,
 * so calls must not overlap.
 */
#include "WebSite.h"

#include "WebJson.h"
#include "WebPictures.h"
#include "WebResources.h"
#include "history/DayLogReader.h"
#include "pictures/PathTimelinePicture.h"
#include "results/PingLog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kPng = "image/png";
// The value of the Allow header on a 405.
const QByteArray kReadOnly = "GET, HEAD";
// The path's timeline as wide as the page's day chart; its height follows the hops.
constexpr int kPathPictureWidth = 720;

const QByteArray kNotFoundPage =
    "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
    "<title>Nicht gefunden – Echolotse</title></head>\n<body><h1>Nicht gefunden</h1>\n"
    "<p>Diese Adresse gibt es hier nicht. <a href=\"/\">Zur Übersicht</a></p></body></html>\n";

// Paths under /api/ get JSON errors; others get HTML or plain text.
bool IsApi(const QByteArray& path) {
    return path.startsWith("/api/");
}

WebAnswer NotFound(const QByteArray& path) {
    if (IsApi(path))
        return {404, kJson, ErrorJson(QStringLiteral("Diese Adresse gibt es nicht.")), {}, {}};
    return {404, kHtml, kNotFoundPage, {}, {}};
}

WebAnswer BadRequest(const QString& text) {
    return {400, kJson, ErrorJson(text), {}, {}};
}

// "2026-12-13" as a real date; anything else (another form, an impossible day) is none.
std::optional<QDate> DateIn(const QByteArray& text) {
    // The pattern refuses anything other than exactly four, two and two digits before parsing.
    // isValid then refuses impossible days such as month 13.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString date = QString::fromLatin1(text);
    if (!form.match(date).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(date, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QByteArray Quoted(const QByteArray& tag) {
    return '"' + tag + '"';
}

QByteArray HashTag(const QByteArray& bytes) {
    // A content tag: the first 20 hex digits of the SHA-1, in quotes, so equal bytes always give
    // equal tags.
    return Quoted(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(20));
}

// The ETag of what was made at a version (a measurement number, or a file's size and time) for
// a host under a key.
QByteArray VersionTag(const QByteArray& version, const QString& host, const QString& key) {
    // Hashing host and key together makes the tag differ per host and per address at the same
    // version: version 42 gives "42-" plus 12 hex digits.
    const QByteArray hostPart = QCryptographicHash::hash((host + QLatin1Char('\n') + key).toUtf8(),
                                                         QCryptographicHash::Sha1)
                                    .toHex()
                                    .left(12);
    return Quoted(version + '-' + hostPart);
}

bool Matches(const QByteArray& ifNoneMatch, const QByteArray& etag) {
    // A bare * matches any tag. Otherwise each comma-separated tag is compared with its W/ prefix
    // dropped and its quotes kept.
    if (ifNoneMatch.trimmed() == "*")
        return true;
    for (const QByteArray& part : ifNoneMatch.split(',')) {
        QByteArray tag = part.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag)
            return true;
    }
    return false;
}

WebAnswer WithTag(WebAnswer answer, const QByteArray& etag, const WebRequest& request) {
    answer.etag = etag;
    // Only a 200 turns into a 304, with its body dropped; the tag stays for the header.
    if (answer.status == 200 && Matches(request.ifNoneMatch, etag)) {
        answer.status = 304;
        answer.body.clear();
    }
    return answer;
}

std::optional<HeatmapColouring> ColouringNamed(const QString& name) {
    if (name == QLatin1String("verlust"))
        return HeatmapColouring::Loss;
    if (name == QLatin1String("median"))
        return HeatmapColouring::Median;
    return std::nullopt;
}

// Only these four texts match, so "07" or "14" gives none.
std::optional<int> DaysNamed(const QString& text) {
    for (const int days : {7, 30, 90, 365})
        if (text == QString::number(days))
            return days;
    return std::nullopt;
}

} // namespace

bool PlainWebPath(const QByteArray& path) {
    // A path passes with a leading slash, a bounded length, only letters, digits and / . - _, and
    // no ".." or "//". A percent-encoded character fails on its %.
    if (path.isEmpty() || path.size() > WebSite::kMaxPathBytes || !path.startsWith('/'))
        return false;
    for (const char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return !path.contains("..") && !path.contains("//");
}

WebSite::WebSite(QString folder, std::shared_ptr<const LiveStand> stand, PathSource path,
                 Today today)
    : folder_(std::move(folder)), stand_(std::move(stand)), path_(std::move(path)),
      today_(today ? std::move(today) : Today([] { return QDate::currentDate(); })) {
    EnsureWebResources();
}

WebAnswer WebSite::Serve(const WebRequest& request, const std::function<bool()>& cancelled) {
    // The check lives only for this call: the guard clears it on every return, so no later make()
    // calls a stale check.
    cancelled_ = cancelled;
    const auto forget = qScopeGuard([this] { cancelled_ = nullptr; });
    using M = QHttpServerRequest::Method;
    if (request.method != M::Get && request.method != M::Head) {
        WebAnswer answer =
            IsApi(request.path)
                ? WebAnswer{405, kJson, ErrorJson(QStringLiteral("Nur GET und HEAD.")), {}, {}}
                : WebAnswer{405, kText, "Nur GET und HEAD.\n", {}, {}};
        answer.allow = kReadOnly;
        return answer;
    }
    if (!PlainWebPath(request.path))
        return NotFound(request.path);
    // The stand is copied once under its lock, so every part of one answer sees the same figures.
    return Route(request, stand_->Figures());
}

WebAnswer WebSite::Route(const WebRequest& request, const StandFigures& stand) {
    const QByteArray& path = request.path;
    // Read once, so every date comparison in this request agrees.
    const QDate today = today_();
    if (path == "/")
        return StaticFile(QStringLiteral(":/web/seite.htm"), kHtml, request);
    if (path.startsWith("/tag/")) {
        // /tag/DATE serves the same page; a path without a valid date gets a 404.
        if (!DateIn(path.mid(5)))
            return NotFound(path);
        return StaticFile(QStringLiteral(":/web/seite.htm"), kHtml, request);
    }
    if (path == "/seite.js")
        return StaticFile(QStringLiteral(":/web/seite.js"), "text/javascript; charset=utf-8",
                          request);
    if (path == "/seite.css")
        return StaticFile(QStringLiteral(":/web/seite.css"), "text/css; charset=utf-8", request);
    if (path == "/favicon.png")
        return StaticFile(QStringLiteral(":/web/favicon.png"), kPng, request);

    if (path == "/api/stand") {
        // Not cached: cheap to build, and tagged by its content so an unchanged stand gives a 304.
        const QByteArray body = StandJson(stand, today);
        return WithTag({200, kJson, body, {}, {}}, HashTag(body), request);
    }
    if (path.startsWith("/api/tag/")) {
        const std::optional<QDate> day = DateIn(path.mid(9));
        if (!day)
            return {
                404, kJson, ErrorJson(QStringLiteral("Kein Datum der Form JJJJ-MM-TT.")), {}, {}};
        return KeptOrMade(QStringLiteral("tag ") + day->toString(Qt::ISODate), request, stand, [&] {
            // The days before and after are read too, so an outage over midnight shows whole.
            const RangeQuality range = Range(stand, day->addDays(-1), day->addDays(1));
            return WebAnswer{200, kJson, DayJson(stand.host, *day, range, stand.number), {}, {}};
        });
    }
    if (path == "/api/wochen" || path == "/bild/wochen.png") {
        const std::optional<int> days =
            DaysNamed(request.query.queryItemValue(QStringLiteral("tage")));
        const QString by = request.query.queryItemValue(QStringLiteral("nach"));
        const std::optional<HeatmapColouring> colouring = ColouringNamed(by);
        // Both must be valid, so tage=14 or nach=mittel gives a 400.
        if (!days || !colouring)
            return BadRequest(
                QStringLiteral("tage muss 7, 30, 90 oder 365 sein, nach verlust oder median."));
        const bool picture = path.startsWith("/bild/");
        // Path, days and colouring are all in the key, so the list and the picture of the same
        // choice are kept apart.
        const QString key =
            QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(path)).arg(*days).arg(by);
        return KeptOrMade(key, request, stand, [&] {
            // Ends today and starts days-1 earlier: tage=7 covers today and the six days before.
            const RangeQuality range = Range(stand, today.addDays(1 - *days), today);
            if (picture)
                return WebAnswer{200, kPng, PngOf(HeatmapImage(range, *colouring)), {}, {}};
            return WebAnswer{200, kJson, WeeksJson(range, *days, by, stand.number), {}, {}};
        });
    }
    if (path == "/api/strecke") {
        const QByteArray body =
            PathJson(path_ ? path_() : std::optional<PathSnapshot>(), stand.number);
        return WithTag({200, kJson, body, {}, {}}, HashTag(body), request);
    }
    if (path == "/bild/strecke.png") {
        const std::optional<PathSnapshot> snapshot = path_ ? path_() : std::nullopt;
        // The picture is a 404 without a snapshot, while the JSON answers aktiv false.
        if (!snapshot)
            return NotFound(path);
        // The path's picture changes with its rounds, not with the measurements.
        const QByteArray version = 'p' + QByteArray::number(snapshot->untilMs) + '.' +
                                   QByteArray::number(snapshot->rounds) + '.' +
                                   QByteArray::number(qsizetype(snapshot->rows.size()));
        return KeptOrMade(QStringLiteral("strecke"), request, stand, version, [&] {
            const QSize size(kPathPictureWidth,
                             PathTimelinePicture::PreferredHeight(int(snapshot->rows.size())));
            return WebAnswer{200, kPng, PngOf(PathTimelinePicture::Draw(*snapshot, size)), {}, {}};
        });
    }
    if (path.startsWith("/bild/tag/") && path.endsWith(".png")) {
        // Strips the 10 bytes of "/bild/tag/" and the 4 of ".png", leaving the date text.
        const std::optional<QDate> day = DateIn(path.mid(10, path.size() - 14));
        if (!day)
            return NotFound(path);
        // The day's file by the name the log gives it (made from the date and the host, never
        // from the address's text). A past day's chart changes only with its file: it is kept
        // by the file's size and time, not drawn again with every measurement of today.
        const QString file = PingLog::DayFilePath(folder_, stand.host, *day);
        const QFileInfo info(file);
        // An empty path or a missing file means the chart is drawn from an empty day.
        const bool logged = !file.isEmpty() && info.isFile();
        // From today on, the file may still grow, so the version is the measurement number. A past
        // day with a file uses its size and time; a past day without one uses the constant "f".
        const QByteArray version =
            *day >= today ? QByteArray::number(stand.number)
            : logged      ? 'f' + QByteArray::number(info.size()) + '.' +
                           QByteArray::number(info.lastModified().toMSecsSinceEpoch())
                     : QByteArray("f");
        return KeptOrMade(QStringLiteral("bild ") + day->toString(Qt::ISODate), request, stand,
                          version, [&] {
                              DaySampleSet samples(*day);
                              if (logged)
                                  samples = ReadDayLog(file, *day).samples;
                              return WebAnswer{200, kPng, PngOf(DayChartImage(samples)), {}, {}};
                          });
    }
    return NotFound(path);
}

WebAnswer WebSite::KeptOrMade(const QString& key, const WebRequest& request,
                              const StandFigures& stand, const Maker& make) {
    // The default version is the measurement number, so the answer is made again after each
    // measurement.
    return KeptOrMade(key, request, stand, QByteArray::number(stand.number), make);
}

WebAnswer WebSite::KeptOrMade(const QString& key, const WebRequest& request,
                              const StandFigures& stand, const QByteArray& version,
                              const Maker& make) {
    // The tag is known before anything is read, so a 304 costs no reading or drawing.
    const QByteArray etag = VersionTag(version, stand.host, key);
    // The client holds what this stand would give: nothing needs to be made.
    if (Matches(request.ifNoneMatch, etag))
        return {304, {}, {}, {}, etag};
    auto found = kept_.find(key);
    // Made again when not kept, or when kept at another version or for another host.
    if (found == kept_.end() || found->second.version != version ||
        found->second.host != stand.host) {
        const WebAnswer made = make();
        // A cut-short reading may be incomplete, so the client gets 503 and nothing is kept.
        if (cancelled_ && cancelled_()) // made from a reading cut short: never kept
            return {503, kText, "Der Server endet.\n", {}, {}};
        ++made_;
        // Non-200 answers pass through uncached.
        if (made.status != 200)
            return made;
        // Evicts only when a new key is added to a full cache, and then drops the entry with the
        // smallest lastUse.
        if (found == kept_.end() && int(kept_.size()) >= kMaxKeptAnswers) {
            auto oldest =
                std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                });
            kept_.erase(oldest);
        }
        Kept& slot = kept_[key];
        slot = {version, stand.host, made.contentType, made.body, 0};
        found = kept_.find(key);
    }
    // uses_ grows with each hit, so lastUse orders the entries by recency.
    found->second.lastUse = ++uses_;
    return {200, found->second.contentType, found->second.body, {}, etag};
}

RangeQuality WebSite::Range(const StandFigures& stand, QDate first, QDate last) {
    // The kept days belong to one host.
    if (stand.host != cacheHost_) {
        dayCache_.clear();
        cacheHost_ = stand.host;
    }
    RangeQualityReading reading =
        ReadRangeQuality(folder_, stand.host, first, last, stand.rule, &dayCache_, cancelled_);
    daysRead_ += reading.read;
    return std::move(reading.quality);
}

WebAnswer WebSite::StaticFile(const QString& resource, const QByteArray& contentType,
                              const WebRequest& request) const {
    QFile file(resource);
    // A resource that cannot be opened gets a 404.
    if (!file.open(QIODevice::ReadOnly))
        return NotFound(request.path);
    const QByteArray body = file.readAll();
    return WithTag({200, contentType, body, {}, {}}, HashTag(body), request);
}
