// The web page's addresses over real TCP on loopback, served by the metrics server from a
// folder of generated day logs: methods, unknown and hostile paths, the Host rule, the safety
// headers on every kind of answer, the JSON against the history figures of the same files,
// the day chart's pixels against the history window's own drawing, and the pictures' ETags.
#include "../quality/LogDays.h"
#include "HttpAsk.h"
#include "ImageDifferences.h"
#include "TempFolder.h"
#include "history/DayLogReader.h"
#include "metrics/BoundedTcpServer.h"
#include "metrics/HttpAnswer.h"
#include "metrics/MetricsServer.h"
#include "pictures/PastDayChart.h"
#include "pictures/PathTimelinePicture.h"
#include "quality/LogTime.h"
#include "quality/RangeQualityReader.h"
#include "web/PageWorker.h"
#include "web/WebJson.h"
#include "web/WebPageServer.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QTcpSocket>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr int kDeadlineMs = 10'000;
const QString kHost = QStringLiteral("web.example");

using Reply = HttpReply;

// A client address of its own for each connection, so that the server's bound on new
// connections per address never meets the many requests of these tests.
QHostAddress NextClientAddress() {
    static quint32 next = 0;
    return QHostAddress(quint32(0x7F010001) + (next++ % 60000));
}

Reply Ask(quint16 port, const QByteArray& request) {
    return AskHttp(port, request, NextClientAddress(), kDeadlineMs);
}

QByteArray Request(const QByteArray& method, const QByteArray& path, const QByteArray& extra = {},
                   const QByteArray& host = "127.0.0.1") {
    return method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
}

QJsonObject JsonOf(const Reply& reply) {
    return QJsonDocument::fromJson(reply.body).object();
}

} // namespace

class TestWebServer : public QObject {
    Q_OBJECT
    TempFolder folder_;
    QDate today_ = QDate::currentDate();
    std::shared_ptr<LiveStand> stand_ = std::make_shared<LiveStand>();
    std::shared_ptr<WebSite> site_;
    std::unique_ptr<MetricsBoard> board_;
    std::unique_ptr<MetricsServer> server_;
    // The path source's snapshot, and a gate that can hold the page worker inside it (a page
    // that takes long to make).
    struct PathGate {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<PathSnapshot> path;
        bool hold = false;
        int entered = 0;
    } gate_;

    std::optional<PathSnapshot> PathNow() {
        std::unique_lock lock(gate_.mutex);
        ++gate_.entered;
        gate_.changed.notify_all();
        // Bounded, so that a server that waits for this page cannot hang the test.
        gate_.changed.wait_for(lock, std::chrono::seconds(20), [this] { return !gate_.hold; });
        return gate_.path;
    }
    void SetPath(const std::optional<PathSnapshot>& path) {
        std::lock_guard lock(gate_.mutex);
        gate_.path = path;
    }
    void Hold(bool hold) {
        std::lock_guard lock(gate_.mutex);
        gate_.hold = hold;
        gate_.changed.notify_all();
    }
    int Entered() {
        std::lock_guard lock(gate_.mutex);
        return gate_.entered;
    }

    QDate Day(int back) const { return today_.addDays(-back); }
    quint16 Port() const { return server_->Port(); }
    Reply Get(const QByteArray& path, const QByteArray& extra = {}) {
        return Ask(Port(), Request("GET", path, extra));
    }
    qint64 Made() {
        qint64 made = 0;
        server_->RunOnServingThread([&] { made = site_->Made(); });
        return made;
    }
    void SetStand(const QString& host, quint64 number) {
        StandFigures figures = stand_->Figures();
        figures.host = host;
        figures.number = number;
        figures.measuring = true;
        stand_->Set(figures);
    }

private slots:
    void initTestCase() {
        // Two days ago: replies of 10 ms and, from 10:00, an outage of 5 failures at 60 s;
        // yesterday: replies with varied round trips, an outage that runs over midnight into
        // today; today: replies of 20 ms.
        QVERIFY(WriteLogDay(folder_.Path(), kHost, Day(2),
                            LogDayBytes("0+600/60/r 36000+5/60/x 36300+200/60/35")));
        QVERIFY(WriteLogDay(folder_.Path(), kHost, Day(1),
                            LogDayBytes("0+300/60/12 18000+300/60/40 86220+3/60/x")));
        QVERIFY(WriteLogDay(folder_.Path(), kHost, Day(0), LogDayBytes("0+4/60/x 240+30/60/20")));
        site_ = std::make_shared<WebSite>(folder_.Path(), stand_, [this] { return PathNow(); });
        board_ = std::make_unique<MetricsBoard>();
        server_ = std::make_unique<MetricsServer>(*board_);
        QVERIFY(server_->Start(QHostAddress::LocalHost, 0, {}, ServeWebSite(site_)));
        SetStand(kHost, 1);
    }
    void cleanupTestCase() { server_.reset(); }

    // Every method but GET and HEAD is refused on every kind of address, with what is allowed.
    void methods_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        for (const QByteArray& path : {QByteArray("/"), QByteArray("/api/stand"),
                                       QByteArray("/bild/wochen.png?tage=7&nach=verlust")}) {
            QTest::newRow("GET " + path) << QByteArray("GET") << path << 200;
            QTest::newRow("HEAD " + path) << QByteArray("HEAD") << path << 200;
            for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH"})
                QTest::newRow(method + (" " + path)) << QByteArray(method) << path << 405;
        }
        QTest::newRow("POST unknown") << QByteArray("POST") << QByteArray("/nichts") << 405;
    }
    void methods() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        const QByteArray body =
            method == "GET" || method == "HEAD" ? QByteArray() : QByteArray("x=1");
        const Reply reply = Ask(
            Port(),
            Request(method, path, body.isEmpty() ? QByteArray() : "Content-Length: 3\r\n") + body);
        QCOMPARE(reply.status, status);
        if (status == 405)
            QCOMPARE(reply.Header("Allow"), QByteArray("GET, HEAD"));
    }

    // HEAD gets GET's headers, its length included, and no body.
    void headHasTheHeadersOfGet_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("page") << QByteArray("/");
        QTest::newRow("json") << QByteArray("/api/tag/") + Day(2).toString(Qt::ISODate).toLatin1();
        QTest::newRow("picture") << QByteArray("/bild/tag/") +
                                        Day(1).toString(Qt::ISODate).toLatin1() + ".png";
        QTest::newRow("not found") << QByteArray("/nichts");
    }
    void headHasTheHeadersOfGet() {
        QFETCH(QByteArray, path);
        const Reply get = Get(path);
        QTcpSocket socket;
        socket.bind(NextClientAddress());
        socket.connectToHost(QHostAddress::LocalHost, Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write(Request("HEAD", path, "Connection: close\r\n"));
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT(
            (data += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState),
            kDeadlineMs);
        data += socket.readAll();
        QVERIFY(data.endsWith("\r\n\r\n")); // nothing after the headers
        QVERIFY(data.startsWith(get.head.left(12)));
        QVERIFY(get.body.size() > 0);
        QVERIFY2(data.contains("Content-Length: " + QByteArray::number(get.body.size()) + "\r\n"),
                 data.constData());
        QVERIFY(data.contains("Content-Type: " + get.Header("Content-Type")));
    }

    // Only the addresses of the list answer; a path that tries to climb, encodes, doubles its
    // slashes or is too long never reaches a file, and a date must be a real one.
    void paths_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        const QByteArray html = "text/html; charset=utf-8";
        const QByteArray json = "application/json; charset=utf-8";
        const QByteArray day = Day(2).toString(Qt::ISODate).toLatin1();
        QTest::newRow("page") << QByteArray("/") << 200 << html;
        QTest::newRow("past day's page") << "/tag/" + day << 200 << html;
        QTest::newRow("script") << QByteArray("/seite.js") << 200
                                << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("style") << QByteArray("/seite.css") << 200
                               << QByteArray("text/css; charset=utf-8");
        QTest::newRow("stand") << QByteArray("/api/stand") << 200 << json;
        QTest::newRow("day") << "/api/tag/" + day << 200 << json;
        QTest::newRow("weeks") << QByteArray("/api/wochen?tage=30&nach=median") << 200 << json;
        QTest::newRow("path") << QByteArray("/api/strecke") << 200 << json;
        QTest::newRow("day chart") << "/bild/tag/" + day + ".png" << 200 << QByteArray("image/png");
        QTest::newRow("heatmap") << QByteArray("/bild/wochen.png?tage=365&nach=verlust") << 200
                                 << QByteArray("image/png");
        QTest::newRow("unknown") << QByteArray("/index.html") << 404 << html;
        QTest::newRow("unknown under api") << QByteArray("/api/nichts") << 404 << json;
        QTest::newRow("impossible date") << QByteArray("/tag/2026-02-30") << 404 << html;
        QTest::newRow("short date") << QByteArray("/tag/2026-1-1") << 404 << html;
        QTest::newRow("date with more") << "/tag/" + day + "x" << 404 << html;
        QTest::newRow("json, not a date") << QByteArray("/api/tag/gestern") << 404 << json;
        QTest::newRow("picture, not a date") << QByteArray("/bild/tag/..png") << 404 << html;
        QTest::newRow("weeks, other count")
            << QByteArray("/api/wochen?tage=8&nach=verlust") << 400 << json;
        QTest::newRow("weeks, other colouring")
            << QByteArray("/api/wochen?tage=7&nach=farbe") << 400 << json;
        QTest::newRow("weeks, nothing") << QByteArray("/api/wochen") << 400 << json;
        QTest::newRow("climbing") << QByteArray("/../../../../etc/passwd") << 404 << QByteArray();
        QTest::newRow("climbing in a day")
            << QByteArray("/tag/../../../etc/passwd") << 404 << QByteArray();
        QTest::newRow("encoded dots")
            << QByteArray("/%2e%2e/%2e%2e/%2e%2e/etc/passwd") << 400 << QByteArray();
        QTest::newRow("encoded slash")
            << QByteArray("/tag/..%2f..%2fetc%2fpasswd") << 404 << QByteArray();
        QTest::newRow("double slash") << QByteArray("//etc/passwd") << 404 << QByteArray();
        QTest::newRow("backslash") << QByteArray("/..\\..\\etc\\passwd") << 404 << QByteArray();
        QTest::newRow("encoded NUL") << QByteArray("/seite.js%00.png") << 404 << QByteArray();
        QTest::newRow("resource path") << QByteArray("/:/web/seite.htm") << 404 << QByteArray();
        QTest::newRow("very long") << "/tag/" + QByteArray(300, 'a') << 404 << QByteArray();
        QTest::newRow("long api") << "/api/" + QByteArray(250, 'b') << 404 << QByteArray();
    }
    void paths() {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        const Reply reply = Get(path);
        QCOMPARE(reply.status, status);
        if (!contentType.isEmpty())
            QCOMPARE(reply.Header("Content-Type"), contentType);
        QVERIFY(!reply.body.contains("root:"));
        if (contentType.startsWith("application/json"))
            QVERIFY(QJsonDocument::fromJson(reply.body).isObject());
    }

    // A NUL in the request line never gets a file either (Qt's parser or the path rule refuse).
    void nulInTheRequestLine() {
        static constexpr char kRequest[] =
            "GET /seite.js\0.png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        const Reply reply = Ask(Port(), QByteArray(kRequest, sizeof kRequest - 1));
        QVERIFY(reply.status != 200);
    }

    // Pages answer only the machine's own names: a foreign Host (DNS rebinding) gets 421.
    void hostRule_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("address") << QByteArray("127.0.0.1:9464") << 200;
        QTest::newRow("localhost") << QByteArray("localhost") << 200;
        QTest::newRow("foreign name") << QByteArray("evil.example") << 421;
        QTest::newRow("no host") << QByteArray() << 421;
    }
    void hostRule() {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        const QByteArray request = host.isEmpty() ? QByteArray("GET /api/stand HTTP/1.1\r\n\r\n")
                                                  : Request("GET", "/api/stand", {}, host);
        QCOMPARE(Ask(Port(), request).status, status);
    }

    // Every kind of answer carries the safety headers.
    void safetyHeaders_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("page") << Request("GET", "/") << 200;
        QTest::newRow("json") << Request("GET", "/api/stand") << 200;
        QTest::newRow("picture") << Request("GET", "/bild/wochen.png?tage=7&nach=median") << 200;
        QTest::newRow("not found") << Request("GET", "/nichts") << 404;
        QTest::newRow("bad request") << Request("GET", "/api/wochen?tage=1&nach=verlust") << 400;
        QTest::newRow("method") << Request("DELETE", "/") << 405;
        QTest::newRow("foreign host") << Request("GET", "/", {}, "evil.example") << 421;
        QTest::newRow("metrics") << Request("GET", "/metrics") << 200;
        QTest::newRow("not modified")
            << Request("GET", "/seite.css",
                       "If-None-Match: " + Get("/seite.css").Header("ETag") + "\r\n")
            << 304;
    }
    void safetyHeaders() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        const Reply reply = Ask(Port(), request);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.Header("Content-Security-Policy"), QByteArray(kContentSecurityPolicy));
        QCOMPARE(reply.Header("X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(reply.Header("Referrer-Policy"), QByteArray("no-referrer"));
        QCOMPARE(reply.Header("Cache-Control"), QByteArray("no-cache"));
    }

    // The day's JSON says what the quality figures of the same files say.
    void dayJsonIsTheHistoryFigures_data() {
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("outages");
        QTest::newRow("two days ago") << 2 << 1;
        QTest::newRow("yesterday, outage into today") << 1 << 1;
        QTest::newRow("today, outage from yesterday") << 0 << 1;
        QTest::newRow("no log") << 5 << 0;
    }
    void dayJsonIsTheHistoryFigures() {
        QFETCH(int, back);
        QFETCH(int, outages);
        const QDate day = Day(back);
        const Reply reply = Get("/api/tag/" + day.toString(Qt::ISODate).toLatin1());
        QCOMPARE(reply.status, 200);
        const QJsonObject json = JsonOf(reply);
        const RangeQuality range =
            ReadRangeQuality(folder_.Path(), kHost, day.addDays(-1), day.addDays(1), {}).quality;
        const DayQuality* quality = range.Day(day);
        QCOMPARE(json["datum"].toString(), day.toString(Qt::ISODate));
        QCOMPARE(json["host"].toString(), kHost);
        QCOMPARE(json["ausfaelle"].toArray().size(), outages);
        if (!quality) {
            QCOMPARE(json["messungen"].toInt(), 0);
            QCOMPARE(json["stunden"].toArray().size(), 0);
            QVERIFY(json["medianMs"].isNull());
            return;
        }
        const RoundTripFigures figures = quality->Figures();
        QCOMPARE(json["messungen"].toInteger(), figures.measurements);
        QCOMPARE(json["fehler"].toInteger(), figures.failures);
        QCOMPARE(json["verfuegbarkeitProzent"].toDouble(), quality->AvailabilityPercent());
        QCOMPARE(json["verlustProzent"].toDouble(), figures.lossPercent);
        QCOMPARE(json["medianMs"].toDouble(), figures.medianMs);
        QCOMPARE(json["p95Ms"].toDouble(), double(quality->P95Ms()));
        QCOMPARE(json["jitterMs"].toDouble(), quality->jitter.JitterMs());
        const QJsonArray hours = json["stunden"].toArray();
        QCOMPARE(hours.size(), 24);
        for (int hour = 0; hour < 24; ++hour) {
            const RoundTripFigures& h = quality->hours.hours[size_t(hour)];
            QCOMPARE(hours[hour]["stunde"].toInt(), hour);
            QCOMPARE(hours[hour]["messungen"].toInteger(), h.measurements);
            QCOMPARE(hours[hour]["fehler"].toInteger(), h.failures);
        }
        const QJsonObject outage = json["ausfaelle"].toArray().first().toObject();
        const Outage& planted = [&]() -> const Outage& {
            for (const Outage& o : range.outages)
                if (DayOfLogSecond(o.start) <= day && DayOfLogSecond(o.end - 1) >= day)
                    return o;
            return range.outages.front();
        }();
        QCOMPARE(outage["dauerSekunden"].toInteger(), planted.DurationSeconds());
        QCOMPARE(QDateTime::fromString(outage["beginn"].toString(), Qt::ISODate),
                 QDateTime(DayOfLogSecond(planted.start),
                           QTime(0, 0).addSecs(SecondOfLogSecond(planted.start))));
        QVERIFY(!outage["text"].toString().isEmpty());
        QVERIFY(json["bild"].toString().startsWith("/bild/tag/" + day.toString(Qt::ISODate) +
                                                   ".png?v="));
    }

    // The day's bad stretches beside its outages: those that touch the day, with their loss.
    void dayJsonListsBadStretches() {
        const QDate day(2026, 6, 2);
        RangeQuality range;
        range.first = range.last = day;
        range.badStretches = {
            {LogSecond(day.addDays(-1), 3600), LogSecond(day.addDays(-1), 7200), 100, 30},
            {LogSecond(day, 18 * 3600), LogSecond(day, 19 * 3600), 3600, 1080}};
        const QJsonObject json = QJsonDocument::fromJson(DayJson(kHost, day, range, 1)).object();
        const QJsonArray bad = json["schlechteZeiten"].toArray();
        QCOMPARE(bad.size(), 1);
        QCOMPARE(bad[0]["dauerSekunden"].toInteger(), 3600);
        QCOMPARE(bad[0]["messungen"].toInteger(), 3600);
        QCOMPARE(bad[0]["fehler"].toInteger(), 1080);
        QCOMPARE(bad[0]["verlustProzent"].toDouble(), 30.0);
        QCOMPARE(QDateTime::fromString(bad[0]["beginn"].toString(), Qt::ISODate),
                 QDateTime(day, QTime(18, 0)));
        QCOMPARE(bad[0]["text"].toString(),
                 QStringLiteral("Schlecht von 02.06.2026 18:00:00 bis 02.06.2026 19:00:00 "
                                "(1 h 00 min 00 s), 30,00 % Verlust"));
    }

    // The planted outage of two days ago: five failures from 10:00, one minute apart.
    void plantedOutage() {
        const QJsonObject json = JsonOf(Get("/api/tag/" + Day(2).toString(Qt::ISODate).toLatin1()));
        const QJsonObject outage = json["ausfaelle"].toArray().first().toObject();
        QCOMPARE(outage["dauerSekunden"].toInt(), 300);
        QCOMPARE(QDateTime::fromString(outage["beginn"].toString(), Qt::ISODate),
                 QDateTime(Day(2), QTime(10, 0)));
        QCOMPARE(QDateTime::fromString(outage["ende"].toString(), Qt::ISODate),
                 QDateTime(Day(2), QTime(10, 5)));
        QCOMPARE(json["fehler"].toInt(), 5);
        QCOMPARE(json["messungen"].toInt(), 805);
    }

    // The weeks' list: every day of the range, oldest first, the days with logs with their
    // figures, the others with none.
    void weeksJson() {
        const Reply reply = Get("/api/wochen?tage=7&nach=verlust");
        QCOMPARE(reply.status, 200);
        const QJsonObject json = JsonOf(reply);
        QCOMPARE(json["tage"].toInt(), 7);
        QCOMPARE(json["nach"].toString(), QStringLiteral("verlust"));
        const QJsonArray list = json["liste"].toArray();
        QCOMPARE(list.size(), 7);
        const RangeQuality range =
            ReadRangeQuality(folder_.Path(), kHost, Day(6), Day(0), {}).quality;
        for (int i = 0; i < 7; ++i) {
            const QDate day = Day(6 - i);
            QCOMPARE(list[i]["datum"].toString(), day.toString(Qt::ISODate));
            const DayQuality* quality = range.Day(day);
            QCOMPARE(list[i]["messungen"].toInteger(),
                     quality ? quality->Figures().measurements : 0);
            if (quality)
                QCOMPARE(list[i]["verlustProzent"].toDouble(), quality->Figures().lossPercent);
            else
                QVERIFY(list[i]["verfuegbarkeitProzent"].isNull());
        }
        QVERIFY(json["bild"].toString().startsWith("/bild/wochen.png?tage=7&nach=verlust&v="));
    }

    // A host name from the settings that is markup stays text: plain JSON text, whatever it
    // holds.
    void hostileHostIsPlainJsonText_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("markup") << QStringLiteral("<img src=x onerror=alert(1)>");
        QTest::newRow("quotes and backslash") << QStringLiteral("a\"b\\c</script>");
        QTest::newRow("control") << QStringLiteral("a\nb\tc");
    }
    void hostileHostIsPlainJsonText() {
        QFETCH(QString, host);
        const StandFigures before = stand_->Figures();
        SetStand(host, before.number + 1);
        const Reply stand = Get("/api/stand");
        const Reply day = Get("/api/tag/" + Day(0).toString(Qt::ISODate).toLatin1());
        stand_->Set(before);
        QCOMPARE(stand.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(JsonOf(stand)["host"].toString(), host);
        QCOMPARE(JsonOf(day)["host"].toString(), host);
        QVERIFY(!stand.body.contains('\n'));
    }

    void standJson() {
        StandFigures figures = stand_->Figures();
        figures.state = LineState::Bad;
        figures.stateText = QStringLiteral("Echolotse – schlecht");
        figures.hasLast = true;
        figures.lastTime = QDateTime(today_, QTime(10, 0, 1));
        figures.lastOk = true;
        figures.lastMs = 12;
        figures.lastStatus = QStringLiteral("12 ms");
        figures.lossPercent = 7.5;
        figures.number = 1234;
        stand_->Set(figures);
        QJsonObject json = JsonOf(Get("/api/stand"));
        QCOMPARE(json["zustand"].toString(), QStringLiteral("schlecht"));
        QCOMPARE(json["zustandText"].toString(), figures.stateText);
        QCOMPARE(json["nummer"].toInt(), 1234);
        QCOMPARE(json["verlustProzent"].toDouble(), 7.5);
        QCOMPARE(json["heute"].toString(), today_.toString(Qt::ISODate));
        QCOMPARE(json["letzte"].toObject()["ms"].toInt(), 12);
        QCOMPARE(QDateTime::fromString(json["letzte"].toObject()["zeit"].toString(), Qt::ISODate),
                 figures.lastTime);
        figures.measuring = false;
        stand_->Set(figures);
        json = JsonOf(Get("/api/stand"));
        QCOMPARE(json["zustand"].toString(), QStringLiteral("aus"));
        QCOMPARE(json["messung"].toBool(), false);
        SetStand(kHost, 1);
    }

    void pathJson() {
        QCOMPARE(JsonOf(Get("/api/strecke"))["aktiv"].toBool(), false);
        PathSnapshot snapshot;
        snapshot.host = kHost;
        snapshot.targetText = QStringLiteral("10.99.4.2");
        snapshot.verdict = QStringLiteral("Verlust ab Hop 2");
        HopRow row;
        row.hop = 1;
        row.addressText = QStringLiteral("10.99.1.1");
        row.sent = 60;
        row.lossPercent = 5;
        row.meanMs = 1.5;
        row.directSent = 8;
        row.directLost = 1;
        snapshot.rows.push_back(row);
        HopSample lost;
        lost.atMs = 1'000'000;
        snapshot.fromMs = 0;
        snapshot.untilMs = 3'600'000;
        snapshot.rounds = 60;
        snapshot.timelines.push_back({1, {lost}});
        QCOMPARE(Get("/bild/strecke.png").status, 404); // no path traced: no picture
        SetPath(snapshot);
        const QJsonObject json = JsonOf(Get("/api/strecke"));
        const Reply picture = Get("/bild/strecke.png");
        SetPath(std::nullopt);
        // The path's picture is the window's timeline of the same snapshot, pixel for pixel.
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.Header("Content-Type"), QByteArray("image/png"));
        const QImage png = QImage::fromData(picture.body, "PNG");
        const QImage drawn = PathTimelinePicture::Draw(
            snapshot, QSize(png.width(), PathTimelinePicture::PreferredHeight(1)));
        QCOMPARE(png.size(), drawn.size());
        QCOMPARE(Differences(png.convertToFormat(QImage::Format_RGB32),
                             drawn.convertToFormat(QImage::Format_RGB32)),
                 0);
        QCOMPARE(json["aktiv"].toBool(), true);
        QCOMPARE(json["ziel"].toString(), snapshot.targetText);
        QCOMPARE(json["urteil"].toString(), snapshot.verdict);
        const QJsonObject hop = json["hops"].toArray().first().toObject();
        QCOMPARE(hop["adresse"].toString(), row.addressText);
        QCOMPARE(hop["gesendet"].toInt(), 60);
        QCOMPARE(hop["mittelMs"].toDouble(), 1.5);
        QVERIFY(hop["letzteMs"].isNull());
        QCOMPARE(hop["direktGesendet"].toInt(), 8);
        QCOMPARE(hop["direktVerloren"].toInt(), 1);
        QCOMPARE(hop["antwortetNicht"].toBool(), false);
    }

    // The day chart's picture is the history window's drawing of that day, pixel for pixel:
    // the outage's minutes a full blue bar, a stretch without rows the canvas's background.
    void dayChartIsTheWindowsDrawing_data() {
        QTest::addColumn<int>("back");
        QTest::newRow("two days ago") << 2;
        QTest::newRow("today") << 0;
        QTest::newRow("no log") << 5;
    }
    void dayChartIsTheWindowsDrawing() {
        QFETCH(int, back);
        const QDate day = Day(back);
        const Reply reply = Get("/bild/tag/" + day.toString(Qt::ISODate).toLatin1() + ".png");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.Header("Content-Type"), QByteArray("image/png"));
        const QImage png =
            QImage::fromData(reply.body, "PNG").convertToFormat(QImage::Format_RGB32);
        const QPalette palette = QGuiApplication::palette();
        PastDayChart window(palette.color(QPalette::Window), palette.color(QPalette::WindowText),
                            palette.color(QPalette::Base), palette.color(QPalette::Text));
        const QString file = PingLog::DayFilePath(folder_.Path(), kHost, day);
        window.Draw(ReadDayLog(file, day).samples);
        QCOMPARE(png.size(), window.LabelFrame().Image().size());
        QCOMPARE(Differences(png.copy(QRect(kCanvasPosition, kCanvasSize)),
                             window.Canvas().Image().convertToFormat(QImage::Format_RGB32)),
                 0);
        QCOMPARE(Differences(png, window.Composed()), 0);
        if (back == 2) {
            // 10:02, inside the outage, half way up: the failure's blue.
            const QPoint at =
                window.Canvas().ToPixels(QPointF(36120 + 30, 500)).toPoint() + kCanvasPosition;
            QCOMPARE(png.pixelColor(at), QColor(0, 0, 255));
            // 20:30, no row: the canvas's background.
            const QPoint empty =
                window.Canvas().ToPixels(QPointF(73800, 900)).toPoint() + kCanvasPosition;
            QCOMPARE(png.pixelColor(empty), palette.color(QPalette::Base));
        }
    }

    // A picture's ETag: the same until a new measurement comes; asked with it, 304 and nothing
    // drawn; after a measurement (with a new row in today's log) drawn again, new pixels.
    void picturesDrawnAgainOnlyAfterANewMeasurement() {
        const QByteArray path = "/bild/tag/" + Day(0).toString(Qt::ISODate).toLatin1() + ".png";
        const Reply first = Get(path);
        QCOMPARE(first.status, 200);
        const QByteArray tag = first.Header("ETag");
        QVERIFY(!tag.isEmpty());
        const qint64 made = Made();
        const Reply again = Get(path);
        QCOMPARE(again.Header("ETag"), tag);
        QCOMPARE(again.body, first.body);
        QCOMPARE(Made(), made); // served from what was kept
        const Reply notModified = Get(path, "If-None-Match: " + tag + "\r\n");
        QCOMPARE(notModified.status, 304);
        QCOMPARE(notModified.Header("ETag"), tag);
        QVERIFY(notModified.body.isEmpty());
        QCOMPARE(Made(), made);

        // A failure at 12:30 today (between the hour lines), then the measurement's number.
        QFile log(PingLog::DayFilePath(folder_.Path(), kHost, Day(0)));
        QVERIFY(log.open(QIODevice::Append));
        log.write("12:30:00,45000,60,1000\r\n");
        log.close();
        QCOMPARE(Get(path, "If-None-Match: " + tag + "\r\n").status, 304); // no measurement yet
        SetStand(kHost, stand_->Figures().number + 1);
        const Reply after = Get(path, "If-None-Match: " + tag + "\r\n");
        QCOMPARE(after.status, 200);
        QVERIFY(after.Header("ETag") != tag);
        QCOMPARE(Made(), made + 1);
        const QImage before = QImage::fromData(first.body, "PNG");
        const QImage now = QImage::fromData(after.body, "PNG");
        QVERIFY(Differences(before, now) > 0);
        QCOMPARE(Get(path, "If-None-Match: " + after.Header("ETag") + "\r\n").status, 304);
    }

    // A past day's chart stays as it was when today is measured on (no drawing, 304 with its
    // tag); a change of its file makes it new.
    void pastDayChartFollowsItsFileOnly() {
        const QByteArray path = "/bild/tag/" + Day(1).toString(Qt::ISODate).toLatin1() + ".png";
        const QByteArray tag = Get(path).Header("ETag");
        const qint64 made = Made();
        SetStand(kHost, stand_->Figures().number + 1);
        QCOMPARE(Get(path, "If-None-Match: " + tag + "\r\n").status, 304);
        QCOMPARE(Get(path).Header("ETag"), tag);
        QCOMPARE(Made(), made);
        QFile log(PingLog::DayFilePath(folder_.Path(), kHost, Day(1)));
        QVERIFY(log.open(QIODevice::Append));
        log.write("20:30:00,73800,60,1000\r\n");
        log.close();
        const Reply changed = Get(path, "If-None-Match: " + tag + "\r\n");
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.Header("ETag") != tag);
        QCOMPARE(Made(), made + 1);
    }

    // A page that takes long to make (the path's figures, held back here) holds up neither
    // /metrics nor the connection's order: a scrape is answered meanwhile, the page's client
    // gets its answers in the order it asked, and one client has at most PageWorker::kPerClient
    // pages waiting or being made (503 with Retry-After beyond, at once).
    void aSlowPageHoldsUpNeitherMetricsNorOtherClients() {
        const QHostAddress client(QStringLiteral("127.0.2.1"));
        const int enteredBefore = Entered();
        Hold(true);
        const auto release = qScopeGuard([this] { Hold(false); });
        QTcpSocket pipelined;
        pipelined.bind(client);
        pipelined.connectToHost(QHostAddress::LocalHost, Port());
        QVERIFY(pipelined.waitForConnected(kDeadlineMs));
        pipelined.write(Request("GET", "/api/strecke") + Request("GET", "/metrics"));
        QTRY_VERIFY_WITH_TIMEOUT(Entered() > enteredBefore, kDeadlineMs);

        QCOMPARE(Ask(Port(), Request("GET", "/metrics")).status, 200);

        constexpr int kMore = PageWorker::kPerClient + 4;
        std::vector<std::unique_ptr<QTcpSocket>> more;
        for (int i = 0; i < kMore; ++i) {
            more.push_back(std::make_unique<QTcpSocket>());
            more.back()->bind(client);
            more.back()->connectToHost(QHostAddress::LocalHost, Port());
            QVERIFY(more.back()->waitForConnected(kDeadlineMs));
            more.back()->write(Request("GET", "/api/strecke"));
        }
        std::vector<QByteArray> answers(kMore);
        const auto refused = [&] {
            int count = 0;
            for (int i = 0; i < kMore; ++i) {
                more[size_t(i)]->waitForReadyRead(10);
                answers[size_t(i)] += more[size_t(i)]->readAll();
                count += answers[size_t(i)].startsWith("HTTP/1.1 503") ? 1 : 0;
            }
            return count;
        };
        // One page of this client is being made: kPerClient - 1 more are taken.
        const int taken = PageWorker::kPerClient - 1;
        QTRY_COMPARE_WITH_TIMEOUT(refused(), kMore - taken, kDeadlineMs);
        for (const QByteArray& answer : answers)
            if (answer.startsWith("HTTP/1.1 503"))
                QVERIFY2(answer.contains("Retry-After: 1\r\n"), answer.constData());
        QCOMPARE(Ask(Port(), Request("GET", "/metrics")).status, 200);

        Hold(false);
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT((data += pipelined.readAll()).count("HTTP/1.1 200") == 2,
                                 kDeadlineMs);
        const qsizetype second = data.indexOf("HTTP/1.1 200", 1);
        QVERIFY2(data.left(second).contains("Content-Type: application/json"), data.constData());
        QVERIFY2(data.mid(second).contains("Content-Type: text/plain; version=0.0.4"),
                 data.constData());
        QTRY_COMPARE_WITH_TIMEOUT(
            refused() +
                [&] {
                    int served = 0;
                    for (const QByteArray& answer : answers)
                        served += answer.startsWith("HTTP/1.1 200") ? 1 : 0;
                    return served;
                }(),
            kMore, kDeadlineMs);
    }

    // A page that takes longer to make than a connection may live (a year of cold logs on a
    // busy machine) is still answered: the connection waits for its answer.
    void aPageSlowerThanTheConnectionsLifetimeIsAnswered() {
        const int enteredBefore = Entered();
        Hold(true);
        const auto release = qScopeGuard([this] { Hold(false); });
        QTcpSocket socket;
        socket.bind(NextClientAddress());
        socket.connectToHost(QHostAddress::LocalHost, Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write(Request("GET", "/api/strecke"));
        QTRY_VERIFY_WITH_TIMEOUT(Entered() > enteredBefore, kDeadlineMs);
        // The rule's time, not a condition: past the lifetime of any other connection.
        QTest::qWait(BoundedTcpServer::kConnectionLifetimeMs + 500);
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        Hold(false);
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT((data += socket.readAll()).contains("\r\n\r\n{"), kDeadlineMs);
        QVERIFY2(data.startsWith("HTTP/1.1 200"), data.constData());
    }

    // A client that alternates between ranges finds every day it asked for before kept: only
    // the days never read are read, and at most the range's first day again (a week inside the
    // year, the year again), also when a new measurement makes the answers themselves new.
    void alternatingRangesReadEachDayOnce() {
        TempFolder folder;
        const QList<int> daysBack{0, 1, 20, 200};
        for (const int back : daysBack)
            QVERIFY(WriteLogDay(folder.Path(), kHost, Day(back), LogDayBytes("0+30/60/r")));
        auto stand = std::make_shared<LiveStand>();
        StandFigures figures;
        figures.host = kHost;
        stand->Set(figures);
        WebSite site(folder.Path(), stand, nullptr, [this] { return today_; });
        const auto ask = [&](int days) {
            figures.number += 1;
            stand->Set(figures);
            WebRequest request;
            request.path = "/api/wochen";
            request.query = QUrlQuery(QStringLiteral("tage=%1&nach=verlust").arg(days));
            return site.Serve(request).status == 200 ? site.DaysRead() : -1;
        };
        qint64 read = ask(365);
        QCOMPARE(read, qint64(daysBack.size()));
        // The line states are replayed from the range's first day on: a range that begins at
        // another day reaches its first file in another state, and that one day is replayed
        // (thus read) again; every other day is taken as kept.
        for (const int days : {7, 365, 30, 365}) {
            const qint64 before = read;
            read = ask(days);
            QVERIFY2(read >= before && read - before <= 1,
                     qPrintable(QStringLiteral("%1 days: %2 read before, %3 now")
                                    .arg(days)
                                    .arg(before)
                                    .arg(read)));
        }
    }

    // A reading cut short (the server ending) gives 503, and neither its answer nor a day it
    // did not read is kept: the next request reads them and answers as a fresh site does.
    void aCancelledReadingIsNeitherAnsweredNorKept() {
        TempFolder folder;
        for (const int back : {0, 1, 20})
            QVERIFY(WriteLogDay(folder.Path(), kHost, Day(back), LogDayBytes("0+30/60/r")));
        auto stand = std::make_shared<LiveStand>();
        StandFigures figures;
        figures.host = kHost;
        figures.number = 7;
        stand->Set(figures);
        WebRequest request;
        request.path = "/api/wochen";
        request.query = QUrlQuery(QStringLiteral("tage=365&nach=verlust"));
        WebSite site(folder.Path(), stand, nullptr, [this] { return today_; });
        QCOMPARE(site.Serve(request, [] { return true; }).status, 503);
        QCOMPARE(site.DaysRead(), qint64(0));
        const WebAnswer after = site.Serve(request);
        QCOMPARE(after.status, 200);
        QCOMPARE(site.DaysRead(), qint64(3));
        WebSite fresh(folder.Path(), stand, nullptr, [this] { return today_; });
        QCOMPARE(after.body, fresh.Serve(request).body);
    }

    // The heatmap at each range and colouring is a picture of its own, kept apart.
    void heatmaps_data() {
        QTest::addColumn<QByteArray>("query");
        for (const char* days : {"7", "30", "90", "365"})
            for (const char* by : {"verlust", "median"})
                QTest::newRow(QByteArray(days) + " " + by)
                    << "tage=" + QByteArray(days) + "&nach=" + by;
    }
    void heatmaps() {
        QFETCH(QByteArray, query);
        const Reply reply = Get("/bild/wochen.png?" + query);
        QCOMPARE(reply.status, 200);
        const QImage image = QImage::fromData(reply.body, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 700);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestWebServer)
#include "test_web_server.moc"
