// The path session over a scripted tracer: it runs while the window is open or PathTrace=1
// asks to record, starts again for a new host or interval, takes only its host's rounds, says
// every change and every problem, records the day file only when recording, and shows today's
// recorded figures again after a restart. And the headless program with PathTrace=1: the
// trace runs for the measured host, each new verdict is one status line, SIGHUP's reading of
// the settings switches it off and on.
#include "FakeClock.h"
#include "FileBytes.h"
#include "ScriptedRounds.h"
#include "SilentProbe.h"
#include "TempFolder.h"
#include "headless/HeadlessProgram.h"
#include "path/PathDayFile.h"
#include "path/PathSession.h"
#include "path/PathTraceOption.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

const QStringList kLab{"10.99.0.1", "10.99.1.2", "10.99.2.2", "10.99.3.2"};

// The session and a handle on its tracer (owned by the session).
struct Session {
    TempFolder folder;
    std::shared_ptr<ScriptedTracer::Log> log = std::make_shared<ScriptedTracer::Log>();
    ScriptedTracer* tracer = nullptr;
    std::unique_ptr<PathSession> session;

    explicit Session(const QString& folderPath = {}) { Make(folderPath); }
    void Make(const QString& folderPath = {}) {
        session.reset();
        auto made = std::make_unique<ScriptedTracer>(log);
        tracer = made.get();
        session = std::make_unique<PathSession>(std::move(made),
                                                folderPath.isEmpty() ? folder.Path() : folderPath);
    }
};

// Rounds of the script dated today (from 00:00:10 on), so that a new session reads them back.
std::vector<PathRound> Today(const PathScript& script, int count, const QString& host) {
    const qint64 shift =
        QDateTime(QDate::currentDate(), QTime(0, 0, 10)).toMSecsSinceEpoch() - kFirstRoundMs;
    std::vector<PathRound> rounds;
    for (int n = 0; n < count; ++n) {
        PathRound round = ScriptedRound(script, n, host);
        round.startedAtMs += shift;
        for (HopProbe& probe : round.hops)
            probe.sentAtMs += shift;
        rounds.push_back(round);
    }
    return rounds;
}

struct FakeProfile : ProfileAccess {
    QString pathTrace;
    QString ReadProfileString(const QString& section, const QString& key, const QString& def,
                              const QString& = {}) override {
        return section == QLatin1String("Options") && key == QLatin1String("PathTrace") ? pathTrace
                                                                                        : def;
    }
    void WriteProfileString(const QString&, const QString&, const QString&,
                            const QString& = {}) override {
        ++writes;
    }
    int writes = 0;
};

// A port nobody listens on now.
quint16 FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The metrics page's body, read until the server closes the connection.
QByteArray MetricsPage(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10'000))
        return {};
    socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10'000))
        data += socket.readAll();
    data += socket.readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : data.mid(end + 4);
}

// promtool's verdict on the page: empty when it takes it.
QString PromtoolSays(const QByteArray& page) {
    QProcess promtool;
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted())
        return QStringLiteral("promtool did not start");
    promtool.write(page);
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(30'000))
        return QStringLiteral("promtool did not finish");
    return promtool.exitCode() == 0 ? QString()
                                    : QString::fromUtf8(promtool.readAllStandardOutput() +
                                                        promtool.readAllStandardError());
}

} // namespace

class TestPathSession : public QObject {
    Q_OBJECT
private slots:
    void runsWhileWanted_data() {
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("running");
        QTest::newRow("nobody wants it") << false << false << "ziel" << false;
        QTest::newRow("window open") << true << false << "ziel" << true;
        QTest::newRow("recording") << false << true << "ziel" << true;
        QTest::newRow("both") << true << true << "ziel" << true;
        QTest::newRow("no host") << true << true << "" << false;
    }
    void runsWhileWanted() {
        QFETCH(bool, windowOpen);
        QFETCH(bool, recording);
        QFETCH(QString, host);
        QFETCH(bool, running);
        Session s;
        s.session->SetTarget(host, 5000);
        s.session->SetWindowOpen(windowOpen);
        s.session->SetRecording(recording);
        QCOMPARE(s.session->IsRunning(), running);
        QCOMPARE(s.log->starts, running ? QStringList{host + "/5000"} : QStringList{});
        // The last reason gone, it stops.
        s.session->SetWindowOpen(false);
        s.session->SetRecording(false);
        QVERIFY(!s.session->IsRunning());
    }

    // A new host or interval starts the trace again; the same target changes nothing; an
    // interval under a second is a second.
    void newTargetStartsAgain() {
        Session s;
        s.session->SetWindowOpen(true);
        QSignalSpy changed(s.session.get(), &PathSession::Changed);
        s.session->SetTarget("a", 2000);
        s.session->SetTarget("a", 2000);
        s.session->SetTarget("a", 5000);
        s.session->SetTarget("b", 5000);
        s.session->SetTarget("c", 10);
        QCOMPARE(s.log->starts, (QStringList{"a/2000", "a/5000", "b/5000", "c/1000"}));
        QCOMPARE(changed.count(), 4);
        QCOMPARE(changed.last().first().value<PathSnapshot>().host, QString("c"));
    }

    // Every round of the host changes the figures; a late round of the former host or one after
    // the stop is not taken; a problem of the host is said.
    void roundsAndProblems() {
        Session s;
        s.session->SetTarget("ziel", 1000);
        s.session->SetWindowOpen(true);
        QSignalSpy changed(s.session.get(), &PathSession::Changed);
        QSignalSpy rounds(s.session.get(), &PathSession::RoundAdded);
        QSignalSpy problems(s.session.get(), &PathSession::Problem);
        const PathScript script{kLab, {0, 0, 5, 5}};
        for (int n = 0; n < 60; ++n)
            s.tracer->Emit(ScriptedRound(script, n, "ziel"));
        s.tracer->Emit(ScriptedRound(script, 60, "frueher"));
        QCOMPARE(changed.count(), 60);
        QCOMPARE(rounds.count(), 60);
        const PathSnapshot last = changed.last().first().value<PathSnapshot>();
        QCOMPARE(last.rounds, 60);
        QCOMPARE(last.timelines.size(), size_t(4)); // the window shows them
        QCOMPARE(last.verdict, QString("Verlust ab Hop 3 (10.99.2.2), er reicht bis zum Ziel: die "
                                       "Strecke hinter Ihrem Router"));
        QCOMPARE(s.session->Snapshot().rows.size(), size_t(4));

        s.tracer->Fail("frueher", "Name nicht gefunden");
        s.tracer->Fail("ziel", "Name nicht gefunden");
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.first().first().toString(), QString("Name nicht gefunden"));

        s.session->SetWindowOpen(false);
        s.tracer->Emit(ScriptedRound(script, 61, "ziel"));
        QCOMPARE(changed.count(), 60);
    }

    // The day file is written only while recording; a restart reads today's back.
    void recordsAndReadsTodayBack_data() {
        QTest::addColumn<bool>("recording");
        QTest::newRow("recording") << true;
        QTest::newRow("window only") << false;
    }
    void recordsAndReadsTodayBack() {
        QFETCH(bool, recording);
        Session s;
        s.session->SetTarget("ziel", 1000);
        s.session->SetWindowOpen(true);
        s.session->SetRecording(recording);
        const auto rounds = Today({kLab, {0, -1, 0, 4}}, 150, "ziel");
        for (const PathRound& round : rounds)
            s.tracer->Emit(round);
        const PathSnapshot before = s.session->Snapshot();
        s.Make(); // the program ends and starts again
        const QString file = s.folder.File(PathDayFileName("ziel", QDate::currentDate()));
        QCOMPARE(QFile::exists(file), recording);
        QSignalSpy changed(s.session.get(), &PathSession::Changed);
        s.session->SetTarget("ziel", 1000);
        if (!recording) {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(s.session->Snapshot().rounds, 0);
            return;
        }
        QTRY_COMPARE(changed.count(), 2); // at once, then with today's figures
        const PathSnapshot after = s.session->Snapshot();
        QCOMPARE(after.rows.size(), before.rows.size());
        for (size_t i = 0; i < before.rows.size(); ++i) {
            QCOMPARE(after.rows[i].sent, before.rows[i].sent);
            QCOMPARE(after.rows[i].lost, before.rows[i].lost);
            QCOMPARE(after.rows[i].addressText, before.rows[i].addressText);
        }
        QCOMPARE(after.verdict, before.verdict);
        QCOMPARE(after.verdict, QString("Verlust ab Hop 4 (10.99.3.2), er reicht bis zum Ziel: "
                                        "das Ziel selbst"));
    }

    void pathTraceKey_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1 with blanks and a comment") << "  1 ; immer" << true;
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("text") << "ja" << false;
    }
    void pathTraceKey() {
        QFETCH(QString, value);
        QFETCH(bool, on);
        FakeProfile profile;
        profile.pathTrace = value;
        TempFolder folder;
        auto session = MakePathSession(folder.Path(), profile, std::make_unique<ScriptedTracer>());
        QCOMPARE(session->IsRecording(), on);
        QCOMPARE(profile.writes, 0); // the program never writes the key
    }

    // The headless program with PathTrace=1 traces the measured host, says each new verdict
    // once, shows reason of a round that failed, and follows the settings read again.
    void headless() {
        TempFolder folder;
        WriteBytes(folder.File("Echolotse.ini"),
                   "[Options]\r\nInterval=2\r\nServer=router\r\nPathTrace=1\r\n");
        std::FILE* out = std::fopen(QFile::encodeName(folder.File("out.txt")).constData(), "w");
        FakeClock clock;
        auto log = std::make_shared<ScriptedTracer::Log>();
        ScriptedTracer* tracer = nullptr;
        HeadlessSetup setup;
        setup.appFolder = folder.Path();
        setup.probe = std::make_shared<SilentProbe>();
        setup.clock = &clock;
        setup.out = out;
        setup.pathTracer = [&] {
            auto made = std::make_unique<ScriptedTracer>(log);
            tracer = made.get();
            return made;
        };
        {
            HeadlessProgram program(setup);
            program.Start();
            QVERIFY(program.Profile().KeysRead().contains("Options/PathTrace"));
            QVERIFY(program.Path() && program.Path()->IsRecording());
            QCOMPARE(log->starts, QStringList{"router/3000"});
            const PathScript script{kLab, {0, 0, 5, 5}};
            for (int n = 0; n < 60; ++n) {
                PathRound round = ScriptedRound(script, n, "router");
                if (n >= 30) // the route changes at hop 2 for good
                    round.hops[1].from = Address("10.99.5.2");
                tracer->Emit(round);
            }
            tracer->Fail("router", "Name nicht gefunden");
            tracer->Fail("router", "Name nicht gefunden");

            WriteBytes(folder.File("Echolotse.ini"),
                       "[Options]\r\nInterval=2\r\nServer=router\r\n");
            program.ReloadSettings();
            QVERIFY(!program.Path());
            QCOMPARE(log->stops, 1);
            WriteBytes(folder.File("Echolotse.ini"),
                       "[Options]\r\nInterval=2\r\nServer=other\r\nPathTrace=1\r\n");
            program.ReloadSettings();
            QCOMPARE(log->starts, (QStringList{"router/3000", "other/3000"}));
        }
        std::fclose(out);
        const QStringList lines =
            QString::fromUtf8(ReadBytes(folder.File("out.txt"))).split(u'\n', Qt::SkipEmptyParts);
        QStringList path;
        for (const QString& line : lines)
            if (line.contains("Strecke") || line.contains("Name nicht gefunden"))
                path << line;
        // The first rounds carry no verdict; once the counts tell where the loss begins the
        // verdict says so: each said once. The route change is said once, when it held.
        QCOMPARE(path, (QStringList{
                           "2001-03-05 10:15:00 Strecke zu router: Noch kein Urteil: zu wenige "
                           "Antworten",
                           "2001-03-05 10:15:00 Strecke zu router: Verlust ab Hop 3 (10.99.2.2), "
                           "er reicht bis zum Ziel: die Strecke hinter Ihrem Router",
                           "2001-03-05 10:15:00 Strecke zu router: die Route hat sich geändert: "
                           "Hop 2 10.99.1.2 → 10.99.5.2",
                           "2001-03-05 10:15:00 Name nicht gefunden",
                       }));
        // Recorded beside the program.
        QVERIFY(!ReadBytes(folder.File(PathDayFileName(
                               "router", QDateTime::fromMSecsSinceEpoch(kFirstRoundMs).date())))
                     .isEmpty());
    }

    // The headless program's metrics page shows the hops while PathTrace=1, and promtool takes
    // it; with PathTrace switched off by reading the settings again, the hops leave the page.
    void headlessMetricsPage() {
        const quint16 port = FreePort();
        QVERIFY(port != 0);
        TempFolder folder;
        const QByteArray options =
            "[Options]\r\nInterval=0\r\nServer=router\r\nMetricsPort=" + QByteArray::number(port) +
            "\r\n";
        WriteBytes(folder.File("Echolotse.ini"), options + "PathTrace=1\r\n");
        std::FILE* out = std::fopen("/dev/null", "w");
        FakeClock clock;
        ScriptedTracer* tracer = nullptr;
        HeadlessSetup setup;
        setup.appFolder = folder.Path();
        setup.probe = std::make_shared<SilentProbe>();
        setup.clock = &clock;
        setup.out = out;
        setup.pathTracer = [&] {
            auto made = std::make_unique<ScriptedTracer>();
            tracer = made.get();
            return made;
        };
        {
            HeadlessProgram program(setup);
            program.Start();
            QVERIFY(program.Metrics());
            const PathScript script{kLab, {0, -1, 5, 5}};
            for (int n = 0; n < 10; ++n)
                tracer->Emit(ScriptedRound(script, n, "router"));
            const QByteArray page = MetricsPage(port);
            QVERIFY2(page.contains("echolotse_hop_sent_total{host=\"router\",hop=\"4\",address="
                                   "\"10.99.3.2\"} 10\n"),
                     page.constData());
            QVERIFY(page.contains("echolotse_hop_lost_total{host=\"router\",hop=\"3\",address="
                                  "\"10.99.2.2\"} 2\n"));
            QVERIFY(page.contains("echolotse_hop_round_trip_seconds{host=\"router\",hop=\"1\","));
            const QString said = PromtoolSays(page);
            QVERIFY2(said.isEmpty(), qPrintable(said));

            WriteBytes(folder.File("Echolotse.ini"), options);
            program.ReloadSettings();
            QVERIFY(!MetricsPage(port).contains("echolotse_hop_"));
        }
        std::fclose(out);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathSession)
#include "test_path_session.moc"
