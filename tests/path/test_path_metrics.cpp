// The hop families on the metrics page: per hop and address the requests sent and lost since
// the start, the latest round trip of each hop's current address; labels escaped as the page's
// others; requests beyond the host's hop not counted; a new host starts afresh; and the page
// as Prometheus's own promtool checks it, in both text formats.
#include "ScriptedRounds.h"
#include "metrics/MetricsBoard.h"

#include <QProcess>
#include <QtTest>

namespace {

const QStringList kLab{"10.99.0.1", "10.99.1.2", "10.99.2.2", "10.99.3.2"};

MeasurementOutcome Outcome(const QString& host) {
    MeasurementOutcome o;
    o.host = host;
    o.status = 0;
    o.roundTripMs = 4;
    o.intervalSeconds = 1;
    return o;
}

// promtool's verdict on the page: empty when it takes it, else what it said.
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
    const QString said =
        QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
    return promtool.exitCode() == 0 ? QString() : said;
}

} // namespace

class TestPathMetrics : public QObject {
    Q_OBJECT
private slots:
    void hopFamilies() {
        MetricsBoard board;
        board.Record(Outcome("ziel"));
        QVERIFY(!board.Render(MetricsFormat::PrometheusText).contains("echolotse_hop_"));
        const PathScript script{kLab, {0, -1, 5, 5}};
        for (int n = 0; n < 20; ++n) {
            PathRound round = ScriptedRound(script, n);
            if (n == 0) { // so also in the first round, before the host's hop is known
                round.hops[3].outcome = HopOutcome::NoAnswer;
                round.hops[3].from.reset();
            }
            if (n == 0 || n == 4) { // the host's answer lost: the next hop limit reaches it again
                HopProbe beyond = round.hops[3];
                beyond.hop = 5;
                beyond.outcome = HopOutcome::Reached;
                beyond.from = Address(kLab.last());
                round.hops.push_back(beyond);
            }
            if (n >= 18) // hop 1 answers from another address now
                round.hops[0].from = Address("10.99.9.1");
            board.RecordPathRound(round);
        }
        const QByteArray page = board.Render(MetricsFormat::PrometheusText);
        const auto has = [&](const QByteArray& line) { return page.contains('\n' + line + '\n'); };
        QVERIFY2(has("# TYPE echolotse_hop_round_trip_seconds gauge"), page.constData());
        QVERIFY(has("# TYPE echolotse_hop_sent_total counter"));
        QVERIFY(has("# TYPE echolotse_hop_lost_total counter"));
        QVERIFY(has("echolotse_hop_sent_total{host=\"ziel\",hop=\"1\",address=\"10.99.0.1\"} 18"));
        QVERIFY(has("echolotse_hop_sent_total{host=\"ziel\",hop=\"1\",address=\"10.99.9.1\"} 2"));
        QVERIFY(has("echolotse_hop_lost_total{host=\"ziel\",hop=\"2\",address=\"???\"} 20"));
        // Round 0's request to the host went before it ever answered: it counts for "???".
        QVERIFY(has("echolotse_hop_sent_total{host=\"ziel\",hop=\"4\",address=\"10.99.3.2\"} 19"));
        QVERIFY(has("echolotse_hop_lost_total{host=\"ziel\",hop=\"4\",address=\"10.99.3.2\"} 4"));
        QVERIFY(has("echolotse_hop_lost_total{host=\"ziel\",hop=\"4\",address=\"???\"} 1"));
        QVERIFY(!page.contains("hop=\"5\""));
        // The latest answer of round 19 (19 % 3 == 1): hop h after h ms + 0.1 ms.
        QVERIFY(has("echolotse_hop_round_trip_seconds{host=\"ziel\",hop=\"1\",address="
                    "\"10.99.9.1\"} 0.001100"));
        QVERIFY(has("echolotse_hop_round_trip_seconds{host=\"ziel\",hop=\"3\",address="
                    "\"10.99.2.2\"} 0.003000"));
        QVERIFY(!page.contains("echolotse_hop_round_trip_seconds{host=\"ziel\",hop=\"1\","
                               "address=\"10.99.0.1\"}"));
        QVERIFY(!page.contains("echolotse_hop_round_trip_seconds{host=\"ziel\",hop=\"2\""));

        const QByteArray open = board.Render(MetricsFormat::OpenMetrics);
        QVERIFY(open.contains("\n# TYPE echolotse_hop_sent counter\n"));
        QVERIFY(open.contains("\n# UNIT echolotse_hop_round_trip_seconds seconds\n"));
        QVERIFY(open.contains("\necholotse_hop_lost_total{host=\"ziel\",hop=\"4\","));
        QVERIFY(open.endsWith("\n# EOF\n"));

        // A new host starts afresh; the end of the trace takes the families off the page.
        board.RecordPathRound(ScriptedRound(script, 0, "anderer"));
        QVERIFY(board.Render(MetricsFormat::PrometheusText)
                    .contains("echolotse_hop_sent_total{host=\"anderer\",hop=\"1\",address="
                              "\"10.99.0.1\"} 1\n"));
        QVERIFY(!board.Render(MetricsFormat::PrometheusText).contains("host=\"ziel\",hop="));
        board.ClearPath();
        QVERIFY(!board.Render(MetricsFormat::OpenMetrics).contains("echolotse_hop_"));
    }

    // A host name with a quote, a backslash and a line feed is escaped in the hop labels too,
    // and promtool takes the page (it reads the Prometheus text format; the OpenMetrics page
    // names counter families without "_total", which its linter does not know).
    void promtoolTakesThePage() {
        const QString host = QStringLiteral("a\"b\\c\nd");
        MetricsBoard board;
        board.Record(Outcome(host));
        const PathScript v4{kLab, {0, -1, 3, 3}};
        const PathScript v6{{"2001:db8::1", "2001:db8:1::2", "2001:db8:3::2"}, {0, 2, 0}};
        for (int n = 0; n < 10; ++n)
            board.RecordPathRound(ScriptedRound(n < 5 ? v4 : v6, n, host));
        const QByteArray page = board.Render(MetricsFormat::PrometheusText);
        QVERIFY(page.contains("host=\"a\\\"b\\\\c\\nd\",hop=\"2\",address=\"2001:db8:1::2\""));
        const QString said = PromtoolSays(page);
        QVERIFY2(said.isEmpty(), qPrintable(said + "\n" + QString::fromUtf8(page)));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathMetrics)
#include "test_path_metrics.moc"
