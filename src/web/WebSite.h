// The web page's addresses: what each request gets, built from the live stand, the host's log
// files in the program's data folder and the program's own resources. Read-only: GET and HEAD
// only (every other method 405). Only the addresses of a fixed list answer; a date in an
// address is taken only in the form yyyy-MM-dd and becomes a QDate before any file is looked
// for, and the files are those the log names for the host and that date (the quality reader's
// listing, PingLog::DayFilePath): nothing from an address ever names a file. The page, its script
// and its style come from the program's resources.
//
// Every JSON answer and picture is kept with the measurement number it was made at and made
// again only when a newer measurement came (or the host changed); a past day's chart is kept
// by its file's size and time instead. The ETag names that version, so that a client's
// If-None-Match gets 304 without any work.
//
// The days' figures of the week pictures are kept per day with their file's size and time
// (DayQualityCache), for every range asked, so that alternating between ranges reads only the
// files that changed (today's).
//
// Threads: made on any thread, then Serve is called by one thread only (the page worker's),
// which also reads the files and draws the pictures (fonts need a QGuiApplication in the
// process). Made and DaysRead from any thread.
#pragma once

#include "LiveStand.h"
#include "path/PathSnapshot.h"
#include "quality/RangeQualityReader.h"

#include <QByteArray>
#include <QDate>
#include <QHttpServerRequest>
#include <QString>
#include <QUrlQuery>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

struct WebRequest {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Get;
    QByteArray path; // as sent, percent-encoding kept
    QUrlQuery query;
    QByteArray ifNoneMatch;
};

struct WebAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray allow;
    QByteArray etag;
};

class WebSite {
public:
    // Any thread; called on the web server's thread. nullptr or nullopt: no path is traced.
    using PathSource = std::function<std::optional<PathSnapshot>()>;
    using Today = std::function<QDate()>;

    static constexpr int kMaxPathBytes = 200;
    static constexpr int kMaxKeptAnswers = 64;

    WebSite(QString folder, std::shared_ptr<const LiveStand> stand, PathSource path = nullptr,
            Today today = nullptr);

    // cancelled, when given, is asked while day files are read; true ends the reading, and the
    // answer is 503 (and not kept).
    WebAnswer Serve(const WebRequest& request, const std::function<bool()>& cancelled = {});

    // Pictures drawn and JSON answers built so far (not those served from what was kept).
    qint64 Made() const { return made_; }
    // Day files read for the week pictures and their JSON (not those taken from what was kept).
    qint64 DaysRead() const { return daysRead_; }

private:
    struct Kept {
        QByteArray version;
        QString host;
        QByteArray contentType;
        QByteArray body;
        quint64 lastUse = 0;
    };
    using Maker = std::function<WebAnswer()>;

    WebAnswer Route(const WebRequest& request, const StandFigures& stand);
    // The answer kept under key for this stand, or made by make and kept.
    WebAnswer KeptOrMade(const QString& key, const WebRequest& request, const StandFigures& stand,
                         const Maker& make);
    // The same, kept by another version than the measurement number.
    WebAnswer KeptOrMade(const QString& key, const WebRequest& request, const StandFigures& stand,
                         const QByteArray& version, const Maker& make);
    RangeQuality Range(const StandFigures& stand, QDate first, QDate last);
    WebAnswer StaticFile(const QString& resource, const QByteArray& contentType,
                         const WebRequest& request) const;

    QString folder_;
    std::shared_ptr<const LiveStand> stand_;
    PathSource path_;
    Today today_;
    std::map<QString, Kept> kept_;
    quint64 uses_ = 0;
    QString cacheHost_;
    DayQualityCache dayCache_;
    std::function<bool()> cancelled_; // of the Serve running
    std::atomic<qint64> made_{0};
    std::atomic<qint64> daysRead_{0};
};

// True when a path may name one of the addresses at all: at most kMaxPathBytes, only letters,
// digits, "/", ".", "-" and "_", no "..", no "//" (so no percent-encoding, backslash, NUL or
// control byte either).
bool PlainWebPath(const QByteArray& path);
