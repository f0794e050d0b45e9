// The metrics page's figures and text: counting outcomes, both text formats to the byte, label
// escaping, the format a client's Accept header picks, and the settings keys.
#include "metrics/MetricsOptions.h"
#include "metrics/MetricsText.h"

#include <QtTest>

namespace {

// Builds one measurement for the tests. A reply has status 0 and its round trip in ms; a failure
// passes -1 for ms. The interval is always 5 seconds, and a missing epochMs puts the time at the
// epoch's start, in UTC.
MeasurementOutcome Outcome(const QString& host, qint32 status, qint32 ms, qint64 epochMs = 0) {
    MeasurementOutcome o;
    o.host = host;
    o.status = status;
    o.roundTripMs = ms;
    o.intervalSeconds = 5;
    o.time = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC);
    return o;
}

// Stands in for the settings store. Only the "Options" section answers from keys; any other
// section gets the default. Writes are never stored: only the key name is logged, so tests can
// assert that reading options writes nothing.
struct FakeProfile : ProfileAccess {
    QMap<QString, QString> keys;
    QString ReadProfileString(const QString& section, const QString& key, const QString& def,
                              const QString& = {}) override {
        // An absent key returns def, just as the tests expect from a key that was never set.
        return section == QLatin1String("Options") ? keys.value(key, def) : def;
    }
    void WriteProfileString(const QString&, const QString& key, const QString&,
                            const QString& = {}) override {
        // Only the key is kept; the section and value are dropped because the tests only check
        // whether any write happened.
        writes << key;
    }
    QStringList writes;
};

} // namespace

class TestMetricsText : public QObject {
    Q_OBJECT
private slots:
    // Five measurements: replies of 3 ms and 12 ms, two 11010 failures and one lookup failure. The
    // last one failed, so reachable is 0 and the last round trip has no sample. The 3 ms reply
    // first counts at le 0.005 and the 12 ms one at 0.025, so the sum is 0.015 and the count is 2.
    // The lookup failure is labelled "dns". The last reply time is 1765000002456 ms, written as
    // 1765000002.456 seconds, and 69/300 comes out as 0.23.
    void openMetricsPageToTheByte() {
        HostFigures f;
        f.Record(Outcome("router", 0, 3, 1'765'000'000'123));
        f.Record(Outcome("router", 11010, -1));
        f.Record(Outcome("router", 0, 12, 1'765'000'002'456));
        f.Record(Outcome("router", kOutcomeLookupFailed, -1));
        f.Record(Outcome("router", 11010, -1));
        f.SetLine(LineState::Bad, 300, 69 / 300.0);
        const QByteArray expected =
            "# HELP echolotse_host_reachable Whether the last measurement got a reply (1) or "
            "not (0).\n"
            "# TYPE echolotse_host_reachable gauge\n"
            "echolotse_host_reachable{host=\"router\"} 0\n"
            "# HELP echolotse_last_round_trip_seconds Round-trip time of the last reply; absent "
            "when the last measurement failed.\n"
            "# TYPE echolotse_last_round_trip_seconds gauge\n"
            "# UNIT echolotse_last_round_trip_seconds seconds\n"
            "# HELP echolotse_round_trip_seconds Round-trip times of the replies.\n"
            "# TYPE echolotse_round_trip_seconds histogram\n"
            "# UNIT echolotse_round_trip_seconds seconds\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.001\"} 0\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.002\"} 0\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.005\"} 1\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.010\"} 1\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.025\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.050\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.100\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.250\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"0.500\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"1.000\"} 2\n"
            "echolotse_round_trip_seconds_bucket{host=\"router\",le=\"+Inf\"} 2\n"
            "echolotse_round_trip_seconds_sum{host=\"router\"} 0.015\n"
            "echolotse_round_trip_seconds_count{host=\"router\"} 2\n"
            "# HELP echolotse_measurements Measurements made since the program started.\n"
            "# TYPE echolotse_measurements counter\n"
            "echolotse_measurements_total{host=\"router\"} 5\n"
            "# HELP echolotse_failures Measurements without a reply, by status (the echo status "
            "code, dns or winsock).\n"
            "# TYPE echolotse_failures counter\n"
            "echolotse_failures_total{host=\"router\",status=\"11010\"} 2\n"
            "echolotse_failures_total{host=\"router\",status=\"dns\"} 1\n"
            "# HELP echolotse_last_reply_timestamp_seconds When the last reply came, in seconds "
            "since 1970-01-01 UTC.\n"
            "# TYPE echolotse_last_reply_timestamp_seconds gauge\n"
            "# UNIT echolotse_last_reply_timestamp_seconds seconds\n"
            "echolotse_last_reply_timestamp_seconds{host=\"router\"} 1765000002.456\n"
            "# HELP echolotse_interval_seconds The measuring interval.\n"
            "# TYPE echolotse_interval_seconds gauge\n"
            "# UNIT echolotse_interval_seconds seconds\n"
            "echolotse_interval_seconds{host=\"router\"} 5\n"
            "# HELP echolotse_state The line's state: 1 for the current one of gut, schlecht and "
            "antwortet_nicht, 0 for the others.\n"
            "# TYPE echolotse_state gauge\n"
            "echolotse_state{host=\"router\",state=\"gut\"} 0\n"
            "echolotse_state{host=\"router\",state=\"schlecht\"} 1\n"
            "echolotse_state{host=\"router\",state=\"antwortet_nicht\"} 0\n"
            "# HELP echolotse_loss_ratio Measurements without a reply per measurement over the "
            "sliding window of the line states (an outage's measurements left out).\n"
            "# TYPE echolotse_loss_ratio gauge\n"
            "echolotse_loss_ratio{host=\"router\"} 0.23\n"
            "# EOF\n";
        // The comparison is byte for byte, so any change to help text, family order or number
        // format must update this string too.
        QCOMPARE(RenderMetrics(f, MetricsFormat::OpenMetrics), expected);
    }

    // In the Prometheus text format the counters' TYPE lines carry the _total name. There are no
    // UNIT lines and no EOF marker. A 1000 ms reply is written as 1.000 seconds and falls into the
    // le="1.000" bucket, so that bound is inclusive.
    void prometheusTextNamesCountersWithTotalAndHasNoEof() {
        HostFigures f;
        f.Record(Outcome("h", 0, 1000, 1000));
        const QByteArray text = RenderMetrics(f, MetricsFormat::PrometheusText);
        QVERIFY(text.contains("# TYPE echolotse_measurements_total counter\n"));
        QVERIFY(text.contains("# TYPE echolotse_failures_total counter\n"));
        QVERIFY(text.contains("echolotse_last_round_trip_seconds{host=\"h\"} 1.000\n"));
        QVERIFY(text.contains("echolotse_round_trip_seconds_bucket{host=\"h\",le=\"1.000\"} 1\n"));
        QVERIFY(!text.contains("# EOF"));
        QVERIFY(!text.contains("# UNIT"));
    }

    // The line's state: one sample per state, 1 for the current one; the loss ratio only once
    // the window holds a measurement, written without trailing zeros.
    void lineState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("measurements");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QByteArray>("expected"); // the state's samples and the ratio's line
        QTest::newRow("gut, no window yet")
            << int(LineState::Good) << 0 << 0.0
            << QByteArray("gut\"} 1|schlecht\"} 0|antwortet_nicht\"} 0|");
        QTest::newRow("antwortet nicht, all lost")
            << int(LineState::Down) << 20 << 1.0
            << QByteArray("gut\"} 0|schlecht\"} 0|antwortet_nicht\"} 1|1");
        QTest::newRow("a third") << int(LineState::Bad) << 3 << 1 / 3.0
                                 << QByteArray(
                                        "gut\"} 0|schlecht\"} 1|antwortet_nicht\"} 0|0.3333");
        QTest::newRow("none lost") << int(LineState::Good) << 300 << 0.0
                                   << QByteArray("gut\"} 1|schlecht\"} 0|antwortet_nicht\"} 0|0");
    }
    // Records one reply so the host has samples, then sets the line state. From the rendered text
    // it keeps only the part of each state sample after state=" and the value of the loss ratio
    // line.
    void lineState() {
        QFETCH(int, state);
        QFETCH(int, measurements);
        QFETCH(double, ratio);
        QFETCH(QByteArray, expected);
        HostFigures f;
        f.Record(Outcome("h", 0, 1, 0));
        f.SetLine(LineState(state), measurements, ratio);
        QByteArrayList got;
        for (const QByteArray& line : RenderMetrics(f, MetricsFormat::PrometheusText).split('\n')) {
            if (line.startsWith("echolotse_state{"))
                got << line.mid(line.indexOf("state=\"") + 7);
            if (line.startsWith("echolotse_loss_ratio{"))
                got << line.mid(line.indexOf(' ') + 1);
        }
        // With an empty window no loss ratio line is rendered, so an empty entry is appended. That
        // makes the join end in "|", matching the expected strings for that row.
        if (measurements == 0)
            got << QByteArray();
        QCOMPARE(got.join('|'), expected);
    }

    // With no recorded outcome, the families' HELP and TYPE lines still appear but no sample
    // carries a host label. The OpenMetrics text still ends with the EOF line.
    void nothingMeasuredGivesFamiliesWithoutSamples() {
        const QByteArray text = RenderMetrics(HostFigures(), MetricsFormat::OpenMetrics);
        QVERIFY(!text.contains("{host="));
        QVERIFY(text.endsWith("# EOF\n"));
    }

    // Recording an outcome for a different host resets the figures. After two failures for "a",
    // one reply for "b" leaves one measurement, no failures and b's reply time.
    void anotherHostStartsAfresh() {
        HostFigures f;
        f.Record(Outcome("a", 11010, -1));
        f.Record(Outcome("a", 11010, -1));
        f.Record(Outcome("b", 0, 4, 5000));
        QCOMPARE(f.host, QString("b"));
        QCOMPARE(f.measurements, quint64(1));
        QVERIFY(f.failures.empty());
        QCOMPARE(f.lastReplyEpochMs, qint64(5000));
    }

    // Quote, backslash and line feed are escaped with a backslash. Non-ASCII letters pass through
    // as their UTF-8 bytes.
    void labelValuesAreEscaped_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("plain") << "example.org" << QByteArray("example.org");
        QTest::newRow("quote") << "a\"b" << QByteArray("a\\\"b");
        QTest::newRow("backslash") << "a\\b" << QByteArray("a\\\\b");
        QTest::newRow("line feed") << "a\nb" << QByteArray("a\\nb");
        QTest::newRow("umlaut") << QStringLiteral("bücher") << QStringLiteral("bücher").toUtf8();
        // A host name shaped like the end of a label and a new sample must come out escaped, so it
        // cannot start a sample of its own.
        QTest::newRow("label lookalike")
            << "x\"} 1\nevil{a=\"" << QByteArray("x\\\"} 1\\nevil{a=\\\"");
    }
    void labelValuesAreEscaped() {
        QFETCH(QString, host);
        QFETCH(QByteArray, label);
        HostFigures f;
        f.Record(Outcome(host, 0, 1, 0));
        const QByteArray text = RenderMetrics(f, MetricsFormat::OpenMetrics);
        // The reply was recorded with status 0, so the reachable sample is 1 and shows the escaped
        // label as the host.
        QVERIFY(text.contains("echolotse_host_reachable{host=\"" + label + "\"} 1\n"));
        // Every sample stays on one line: as many lines as without the odd name.
        HostFigures plain;
        plain.Record(Outcome("x", 0, 1, 0));
        // An unescaped line feed would add a line, so comparing line counts with a plain host name
        // shows that each sample still fits on one line.
        QCOMPARE(text.count('\n'), RenderMetrics(plain, MetricsFormat::OpenMetrics).count('\n'));
    }

    void acceptHeaderPicksFormat_data() {
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<bool>("open");
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("curl") << QByteArray("*/*") << false;
        QTest::newRow("prometheus")
            << QByteArray("application/openmetrics-text;version=1.0.0,application/"
                          "openmetrics-text;version=0.0.1;q=0.75,text/plain;version=0.0.4;q=0.5,*/"
                          "*;q=0.1")
            << true;
        QTest::newRow("upper case") << QByteArray("Application/OpenMetrics-Text") << true;
    }
    void acceptHeaderPicksFormat() {
        QFETCH(QByteArray, accept);
        QFETCH(bool, open);
        QCOMPARE(MetricsFormatFor(accept) == MetricsFormat::OpenMetrics, open);
    }

    // A null QString in port or address means the key is absent. The page is enabled only with a
    // port from 1 to 65535 and a valid IP address, and the address falls back to 127.0.0.1.
    void settingsKeys_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("expectedPort");
        QTest::addColumn<QString>("expectedAddress");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QString() << QString() << 0 << "127.0.0.1" << false;
        QTest::newRow("zero") << "0" << QString() << 0 << "127.0.0.1" << false;
        QTest::newRow("port") << "9464" << QString() << 9464 << "127.0.0.1" << true;
        QTest::newRow("blanks and text after")
            << "  9464 metrics" << QString() << 9464 << "127.0.0.1" << true;
        // Leading blanks and trailing text are ignored. A fractional port is rounded half to even,
        // so 9464.5 becomes 9464.
        QTest::newRow("half rounds to even")
            << "9464.5" << QString() << 9464 << "127.0.0.1" << true;
        // 65536 is past the largest port and -80 is below zero, so both give port 0, which leaves
        // the page disabled.
        QTest::newRow("too large") << "65536" << QString() << 0 << "127.0.0.1" << false;
        QTest::newRow("negative") << "-80" << QString() << 0 << "127.0.0.1" << false;
        QTest::newRow("no number") << "port" << QString() << 0 << "127.0.0.1" << false;
        QTest::newRow("address") << "9100"
                                 << " 0.0.0.0" << 9100 << "0.0.0.0" << true;
        QTest::newRow("IPv6 address") << "9100"
                                      << "::1" << 9100 << "::1" << true;
        QTest::newRow("no address") << "9100"
                                    << "example.org" << 9100 << "127.0.0.1" << false;
    }
    void settingsKeys() {
        QFETCH(QString, port);
        QFETCH(QString, address);
        QFETCH(int, expectedPort);
        QFETCH(QString, expectedAddress);
        QFETCH(bool, enabled);
        FakeProfile profile;
        // Keys are inserted only when set, so the "absent" row really hits the default path and
        // not an empty value.
        if (!port.isNull())
            profile.keys.insert("MetricsPort", port);
        if (!address.isNull())
            profile.keys.insert("MetricsAddress", address);
        const MetricsOptions options = ReadMetricsOptions(profile);
        QCOMPARE(int(options.port), expectedPort);
        QCOMPARE(options.address.toString(), expectedAddress);
        QCOMPARE(options.Enabled(), enabled);
        QVERIFY(profile.writes.isEmpty()); // the program never writes these keys
    }

    // An absent key gives an empty list. A set key is split at commas, and each entry is trimmed,
    // lower-cased and loses a trailing dot. Empty entries, such as the one after the last comma,
    // are dropped.
    void webHostNamesKey() {
        FakeProfile profile;
        QVERIFY(ReadMetricsOptions(profile).webHostNames.isEmpty());
        profile.keys.insert("WebHostNames", " Echolotse.LAN, monitor.example.org. ,");
        QCOMPARE(ReadMetricsOptions(profile).webHostNames,
                 QStringList({"echolotse.lan", "monitor.example.org"}));
        QVERIFY(profile.writes.isEmpty());
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestMetricsText)
#include "test_metrics_text.moc"
