// One measurement against a fake probe: the status texts of its four outcomes, whether a
// sample reaches the chart, and the order of status text, clock and sample.
#include "monitor/PingCycle.h"

#include <QtTest>

namespace {
// Everything the cycle touches writes into one shared journal, so order can be checked.
struct Journal {
    QStringList events;
};

struct FakeProbe : EchoProbe {
    Journal& journal;
    bool starts = true;
    QString address;
    qint32 status = 0;
    quint32 roundTrip = 0;
    QString resolvedName;
    QString payload;
    explicit FakeProbe(Journal& j) : journal(j) {}
    bool StartWinsock() override {
        journal.events << "start";
        return starts;
    }
    void StopWinsock() override { journal.events << "stop"; }
    QString ResolveHost(const QString& host) override {
        resolvedName = host;
        journal.events << "resolve";
        return address;
    }
    qint32 SendEcho(const QString& to, const QString& letters, EchoReply& reply) override {
        journal.events << "echo " + to;
        payload = letters;
        if (reply.Status != 0 || reply.RoundTripTime != 0)
            journal.events << "reply record not zeroed";
        reply.Status = quint32(status);
        reply.RoundTripTime = roundTrip;
        return status;
    }
};

struct FakeStatus : StatusLine {
    Journal& journal;
    explicit FakeStatus(Journal& j) : journal(j) {}
    void SetText(const QString& text) override { journal.events << "status:" + text; }
};

struct FakeRecorder : SampleRecorder {
    Journal& journal;
    explicit FakeRecorder(Journal& j) : journal(j) {}
    void RecordSample(const QDateTime& time, qint32 interval, qint32 ms) override {
        journal.events << QStringLiteral("sample %1 %2 %3")
                              .arg(time.toString(QStringLiteral("HH:mm:ss")))
                              .arg(interval)
                              .arg(ms);
    }
};

struct FakeClock : Clock {
    Journal& journal;
    explicit FakeClock(Journal& j) : journal(j) {}
    QDateTime Now() const override {
        journal.events << "now";
        return QDateTime(QDate(2026, 12, 12), QTime(10, 15, 0));
    }
};

struct Fixture {
    Journal journal;
    MonitorState state;
    FakeProbe probe{journal};
    FakeStatus status{journal};
    FakeRecorder recorder{journal};
    FakeClock clock{journal};
    RandomSource random;
    PingCycle cycle{state, probe, status, recorder, clock, random};
    Fixture() {
        state.HostName = QStringLiteral("router");
        state.IntervalSeconds = 60;
        cycle.AddOutcomeListener([this](const MeasurementOutcome& o) {
            journal.events << QStringLiteral("outcome %1 [%2] %3 %4 %5 %6 %7")
                                  .arg(o.host, o.address)
                                  .arg(o.status)
                                  .arg(o.roundTripMs)
                                  .arg(o.intervalSeconds)
                                  .arg(o.time.toString(QStringLiteral("HH:mm:ss")), o.statusText);
        });
    }
};
} // namespace

class TestPingCycle : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data() {
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<uint>("roundTrip");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("sockets do not start")
            << false << "192.0.2.7" << 0 << 0u
            << QStringList{"status:", "start", "status:Winsock-Fehler: Netz OK?", "now",
                           "outcome router [] -2 -1 60 10:15:00 Winsock-Fehler: Netz OK?"};
        QTest::newRow("name does not resolve")
            << true << "" << 0 << 0u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "status:DNS-Fehler: Name OK?",
                           "stop",
                           "now",
                           "outcome router [] -3 -1 60 10:15:00 DNS-Fehler: Name OK?"};
        QTest::newRow("time-out")
            << true << "192.0.2.7" << 11010 << 0u
            << QStringList{
                   "status:",
                   "start",
                   "resolve",
                   "echo 192.0.2.7",
                   "status:11010   [ ip req timed out ]",
                   "now",
                   "sample 10:15:00 60 -1",
                   "stop",
                   "outcome router [192.0.2.7] 11010 -1 60 10:15:00 11010   [ ip req timed out ]"};
        QTest::newRow("bad address") << true << "255.255.255.255" << -1 << 0u
                                     << QStringList{"status:",
                                                    "start",
                                                    "resolve",
                                                    "echo 255.255.255.255",
                                                    "status:-1   [ inet_addr: bad IP format ]",
                                                    "now",
                                                    "sample 10:15:00 60 -1",
                                                    "stop",
                                                    "outcome router [255.255.255.255] -1 -1 60 "
                                                    "10:15:00 -1   [ inet_addr: bad IP format ]"};
        QTest::newRow("reply")
            << true << "192.0.2.7" << 0 << 31u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 192.0.2.7",
                           "status:[192.0.2.7] = 31 ms",
                           "now",
                           "sample 10:15:00 60 31",
                           "stop",
                           "outcome router [192.0.2.7] 0 31 60 10:15:00 [192.0.2.7] = 31 ms"};
        QTest::newRow("reply over IPv6")
            << true << "2001:db8::1" << 0 << 12u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 2001:db8::1",
                           "status:[2001:db8::1] = 12 ms",
                           "now",
                           "sample 10:15:00 60 12",
                           "stop",
                           "outcome router [2001:db8::1] 0 12 60 10:15:00 [2001:db8::1] = 12 ms"};
        QTest::newRow("reply of 0 ms")
            << true << "127.0.0.1" << 0 << 0u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 127.0.0.1",
                           "status:[127.0.0.1] = 0 ms",
                           "now",
                           "sample 10:15:00 60 0",
                           "stop",
                           "outcome router [127.0.0.1] 0 0 60 10:15:00 [127.0.0.1] = 0 ms"};
        QTest::newRow("round-trip time read as a signed number")
            << true << "127.0.0.1" << 0 << 0xFFFFFFFFu
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 127.0.0.1",
                           "status:[127.0.0.1] = -1 ms",
                           "now",
                           "sample 10:15:00 60 -1",
                           "stop",
                           "outcome router [127.0.0.1] 0 -1 60 10:15:00 [127.0.0.1] = -1 ms"};
    }
    void outcomes() {
        QFETCH(bool, starts);
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(uint, roundTrip);
        QFETCH(QStringList, events);
        Fixture f;
        f.probe.starts = starts;
        f.probe.address = address;
        f.probe.status = status;
        f.probe.roundTrip = roundTrip;
        f.cycle.DoPing();
        QCOMPARE(f.journal.events, events);
    }

    void hostIsPassedExactlyAsHeld_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "";
        QTest::newRow("with inner blank") << "a b";
        QTest::newRow("non-ASCII") << QStringLiteral("bücher.example");
    }
    void hostIsPassedExactlyAsHeld() {
        QFETCH(QString, host);
        Fixture f;
        f.state.HostName = host;
        f.cycle.DoPing();
        QCOMPARE(f.probe.resolvedName, host);
    }

    void payloadIsSixtyFourFreshCapitals() {
        Fixture f;
        f.probe.address = QStringLiteral("127.0.0.1");
        f.cycle.DoPing();
        const QString first = f.probe.payload;
        f.cycle.DoPing();
        QCOMPARE(first.size(), 64);
        QVERIFY(first.contains(QRegularExpression(QStringLiteral("^[A-Z]{64}$"))));
        QVERIFY(f.probe.payload != first);
    }
};

QTEST_GUILESS_MAIN(TestPingCycle)
#include "test_ping_cycle.moc"
