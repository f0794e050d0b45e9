// One measurement against a fake probe: the status texts of its four outcomes, whether a
// sample reaches the chart, and the order of status text, clock and sample; the lookup and the
// echo on a thread of their own while the window's thread stays free; a measurement that keeps
// what it started with; and a cycle that goes while its lookup hangs.
#include "monitor/PingCycle.h"

#include <QtTest>

#include <condition_variable>
#include <mutex>

namespace {
// Everything the cycle touches writes into one shared journal, so order can be checked. The
// probe writes from the worker's thread, the rest from the window's thread.
struct Journal {
    // Guards events: the probe adds from the worker's thread while the test reads on the window's
    // thread.
    std::mutex mutex;
    QStringList events;
    void Add(const QString& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events << event;
    }
    QStringList Events() {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy, so the caller can look at it while entries keep arriving.
        return events;
    }
};

// A step of the fake probe that can be held: it blocks until Release.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the test before the step runs; while true, Pass blocks.
    bool closed = false;
    bool waiting = false; // a step is held at the gate
    bool passed = false;  // a held step has gone on
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex);
        // An open gate lets the step through at once and leaves waiting and passed false.
        if (!closed)
            return;
        // Published with a notify so that a test polling Waiting sees the step held.
        waiting = true;
        changed.notify_all();
        // Sleeps until Release opens the gate; the predicate also covers spurious wakeups.
        changed.wait(lock, [this] { return !closed; });
        waiting = false;
        passed = true;
        changed.notify_all();
    }
    void Release() {
        // A Release before the step arrives leaves the gate open, so the step later goes straight
        // through.
        std::lock_guard<std::mutex> lock(mutex);
        closed = false;
        changed.notify_all();
    }
    bool Waiting() {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting;
    }
    bool Passed() {
        std::lock_guard<std::mutex> lock(mutex);
        return passed;
    }
};

// Stands in for sockets, lookup and echo: each call journals itself and records its thread, the
// lookup and the echo can be held at a gate, and the answers come from fields the test sets.
struct FakeProbe : EchoProbe {
    Journal& journal;
    bool starts = true;
    // Returned by ResolveHost unchanged.
    QString address;
    qint32 status = 0;
    quint32 roundTrip = 0;
    QString resolvedName;
    QString payload;
    Qt::HANDLE resolveThread = nullptr;
    Qt::HANDLE echoThread = nullptr;
    Gate resolveGate;
    Gate echoGate;
    explicit FakeProbe(Journal& j) : journal(j) {}
    bool StartWinsock() override {
        journal.Add("start");
        return starts;
    }
    void StopWinsock() override { journal.Add("stop"); }
    QString ResolveHost(const QString& host) override {
        // Recorded before the gate, so the thread is known even while the step is held.
        resolveThread = QThread::currentThreadId();
        resolveGate.Pass();
        resolvedName = host;
        journal.Add("resolve");
        return address;
    }
    qint32 SendEcho(const QString& to, const QString& letters, EchoReply& reply) override {
        echoThread = QThread::currentThreadId();
        echoGate.Pass();
        journal.Add("echo " + to);
        payload = letters;
        // The cycle must pass a zeroed reply; a leftover value adds a journal entry and breaks the
        // exact event lists.
        if (reply.Status != 0 || reply.RoundTripTime != 0)
            journal.Add("reply record not zeroed");
        // Stored unsigned: a status of -1 becomes 0xFFFFFFFF in the reply, while the return value
        // keeps -1.
        reply.Status = quint32(status);
        reply.RoundTripTime = roundTrip;
        return status;
    }
};

struct FakeStatus : StatusLine {
    Journal& journal;
    QString shown;
    explicit FakeStatus(Journal& j) : journal(j) {}
    void SetText(const QString& text) override {
        shown = text;
        journal.Add("status:" + text);
    }
};

struct FakeRecorder : SampleRecorder {
    Journal& journal;
    // Read at record time, so the journal shows the RecordingHost the cycle has set while it
    // records.
    const MonitorState& state;
    FakeRecorder(Journal& j, const MonitorState& s) : journal(j), state(s) {}
    void RecordSample(const QDateTime& time, qint32 interval, qint32 ms) override {
        journal.Add(QStringLiteral("sample %1 %2 %3")
                        .arg(time.toString(QStringLiteral("HH:mm:ss")))
                        .arg(interval)
                        .arg(ms));
        // The log files the row under this host.
        journal.Add("log host " + state.RecordingHost.value_or(QStringLiteral("(none)")));
    }
};

struct FakeClock : Clock {
    Journal& journal;
    explicit FakeClock(Journal& j) : journal(j) {}
    // Each read is journaled so the tests can place the clock between the status text and the
    // sample; the fixed time gives the HH:mm:ss in expected entries.
    QDateTime Now() const override {
        journal.Add("now");
        return QDateTime(QDate(2026, 12, 12), QTime(10, 15, 0));
    }
};

// The window-side fakes and the cycle; the probe and the journal are shared so that they can
// outlive a cycle whose lookup hangs.
struct Fixture {
    std::shared_ptr<Journal> journalOwner = std::make_shared<Journal>();
    // A reference into journalOwner, declared after it so the owner exists first; the fakes below
    // take this reference.
    Journal& journal = *journalOwner;
    MonitorState state;
    // The cycle receives the shared owner of the probe; the window-side fakes get plain
    // references.
    std::shared_ptr<FakeProbe> probeOwner = std::make_shared<FakeProbe>(journal);
    FakeProbe& probe = *probeOwner;
    FakeStatus status{journal};
    FakeRecorder recorder{journal, state};
    FakeClock clock{journal};
    // A real RandomSource: payloadIsSixtyFourFreshCapitals needs two draws to differ.
    RandomSource random;
    // Held in a unique_ptr so that cycleGoesWhileItsLookupHangs can destroy the cycle
    // mid-measurement; cycle refers into it and must not be used after that.
    std::unique_ptr<PingCycle> cyclePtr =
        std::make_unique<PingCycle>(state, probeOwner, status, recorder, clock, random);
    PingCycle& cycle = *cyclePtr;
    int outcomes = 0;
    Fixture() {
        // The defaults every outcome row expects: host router and a 60 s interval.
        state.HostName = QStringLiteral("router");
        state.IntervalSeconds = 60;
        // Each outcome is counted and journaled as one line: host, address in brackets, status,
        // round trip in ms, interval, time and status text.
        cycle.AddOutcomeListener([this](const MeasurementOutcome& o) {
            ++outcomes;
            journal.Add(QStringLiteral("outcome %1 [%2] %3 %4 %5 %6 %7")
                            .arg(o.host, o.address)
                            .arg(o.status)
                            .arg(o.roundTripMs)
                            .arg(o.intervalSeconds)
                            .arg(o.time.toString(QStringLiteral("HH:mm:ss")), o.statusText));
        });
    }
    // One whole measurement: started, then the window's event loop runs until it has ended.
    bool Measure() {
        cycle.DoPing();
        // qWaitFor runs the event loop while it polls, which the cycle needs to finish; false
        // after 10 s.
        return QTest::qWaitFor([this] { return !cycle.IsRunning(); }, 10000);
    }
};

// The journal without the probe's own entries: what the window's thread did, in its order.
QStringList WindowSide(const QStringList& events) {
    QStringList out;
    for (const QString& e : events)
        if (e != "resolve" && !e.startsWith("echo "))
            out << e;
    return out;
}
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

        // Sockets do not start: no lookup, no stop and no sample; the outcome has an empty
        // address, status -2 and round trip -1.
        QTest::newRow("sockets do not start")
            << false << "192.0.2.7" << 0 << 0u
            << QStringList{"status:", "start", "status:Winsock-Fehler: Netz OK?", "now",
                           "outcome router [] -2 -1 60 10:15:00 Winsock-Fehler: Netz OK?"};
        // A failed lookup stops the sockets before the clock is read and records no sample; the
        // status is -3.
        QTest::newRow("name does not resolve")
            << true << "" << 0 << 0u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "status:DNS-Fehler: Name OK?",
                           "stop",
                           "now",
                           "outcome router [] -3 -1 60 10:15:00 DNS-Fehler: Name OK?"};
        // A nonzero echo status shows as its number, three blanks and a bracketed text; the chart
        // still gets a sample of -1, and the sockets stop only after it is recorded.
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
                   "log host router",
                   "stop",
                   "outcome router [192.0.2.7] 11010 -1 60 10:15:00 11010   [ ip req timed out ]"};
        // The echo returns -1; its sample, too, is -1.
        QTest::newRow("bad address") << true << "255.255.255.255" << -1 << 0u
                                     << QStringList{"status:",
                                                    "start",
                                                    "resolve",
                                                    "echo 255.255.255.255",
                                                    "status:-1   [ inet_addr: bad IP format ]",
                                                    "now",
                                                    "sample 10:15:00 60 -1",
                                                    "log host router",
                                                    "stop",
                                                    "outcome router [255.255.255.255] -1 -1 60 "
                                                    "10:15:00 -1   [ inet_addr: bad IP format ]"};
        // A reply shows the address in brackets and the round trip in ms; the sample carries the
        // same 31.
        QTest::newRow("reply")
            << true << "192.0.2.7" << 0 << 31u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 192.0.2.7",
                           "status:[192.0.2.7] = 31 ms",
                           "now",
                           "sample 10:15:00 60 31",
                           "log host router",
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
                           "log host router",
                           "stop",
                           "outcome router [2001:db8::1] 0 12 60 10:15:00 [2001:db8::1] = 12 ms"};
        // A round trip of 0 ms is a reply, recorded as 0, not as a failure.
        QTest::newRow("reply of 0 ms")
            << true << "127.0.0.1" << 0 << 0u
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 127.0.0.1",
                           "status:[127.0.0.1] = 0 ms",
                           "now",
                           "sample 10:15:00 60 0",
                           "log host router",
                           "stop",
                           "outcome router [127.0.0.1] 0 0 60 10:15:00 [127.0.0.1] = 0 ms"};
        // 0xFFFFFFFF read as a signed 32-bit value is -1, so it shows as -1 ms and is recorded as
        // the same -1 a time-out gives.
        QTest::newRow("round-trip time read as a signed number")
            << true << "127.0.0.1" << 0 << 0xFFFFFFFFu
            << QStringList{"status:",
                           "start",
                           "resolve",
                           "echo 127.0.0.1",
                           "status:[127.0.0.1] = -1 ms",
                           "now",
                           "sample 10:15:00 60 -1",
                           "log host router",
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
        // Inside DoPing only the blank and the start: the rest comes from the event loop.
        QCOMPARE(WindowSide(f.journal.Events()), events.mid(0, starts ? 2 : events.size()));
        // When sockets do not start, the comparison above already took the whole list, so that
        // measurement ended inside DoPing.
        QVERIFY(QTest::qWaitFor([&f] { return !f.cycle.IsRunning(); }, 10000));
        QCOMPARE(f.journal.Events(), events);
        // RecordingHost is set while recording (the log host entries) and cleared again by the
        // end.
        QVERIFY(!f.state.RecordingHost.has_value());
    }

    void hostIsPassedExactlyAsHeld_data() {
        QTest::addColumn<QString>("host");
        // Even an empty host goes to the lookup unchanged, not refused beforehand.
        QTest::newRow("empty") << "";
        QTest::newRow("with inner blank") << "a b";
        QTest::newRow("non-ASCII") << QStringLiteral("bücher.example");
    }
    void hostIsPassedExactlyAsHeld() {
        QFETCH(QString, host);
        Fixture f;
        f.state.HostName = host;
        QVERIFY(f.Measure());
        QCOMPARE(f.probe.resolvedName, host);
    }

    void payloadIsSixtyFourFreshCapitals() {
        Fixture f;
        // An address that resolves, so the echo and its payload are reached.
        f.probe.address = QStringLiteral("127.0.0.1");
        QVERIFY(f.Measure());
        const QString first = f.probe.payload;
        QVERIFY(f.Measure());
        QCOMPARE(first.size(), 64);
        QVERIFY(first.contains(QRegularExpression(QStringLiteral("^[A-Z]{64}$"))));
        // A second measurement draws a new payload.
        QVERIFY(f.probe.payload != first);
    }

    void lookupAndEchoRunOffTheWindowThread() {
        Fixture f;
        f.probe.address = QStringLiteral("127.0.0.1");
        QVERIFY(f.Measure());
        // A null id would mean the lookup never ran, and the comparison below would then pass for
        // nothing.
        QVERIFY(f.probe.resolveThread != nullptr);
        QVERIFY(f.probe.resolveThread != QThread::currentThreadId());
        QVERIFY(f.probe.echoThread != QThread::currentThreadId());
    }

    // While the lookup or the echo hangs, the window's thread handles its events, the status
    // line stays blank and nothing is recorded; once released, the outcome follows in order.
    void windowThreadStaysFreeWhileAStepHangs_data() {
        QTest::addColumn<bool>("holdLookup");
        QTest::newRow("lookup hangs") << true;
        QTest::newRow("echo hangs") << false;
    }
    void windowThreadStaysFreeWhileAStepHangs() {
        QFETCH(bool, holdLookup);
        Fixture f;
        f.probe.address = QStringLiteral("192.0.2.7");
        f.probe.status = 11010;
        Gate& gate = holdLookup ? f.probe.resolveGate : f.probe.echoGate;
        // Closed before DoPing, so the worker blocks as soon as it reaches the step.
        gate.closed = true;
        // Stale text from an earlier outcome, which DoPing must blank.
        f.status.shown = QStringLiteral("[192.0.2.7] = 3 ms"); // the previous outcome
        f.cycle.DoPing();
        QVERIFY(QTest::qWaitFor([&gate] { return gate.Waiting(); }, 10000));
        int fired = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
        // Five firings of a 10 ms timer show the window thread's event loop running while the step
        // hangs.
        timer.start(10);
        QVERIFY(QTest::qWaitFor([&fired] { return fired >= 5; }, 10000));
        QVERIFY(f.cycle.IsRunning());
        QCOMPARE(f.status.shown, QString()); // blank while the measurement runs
        QVERIFY(!f.journal.Events().contains("sample 10:15:00 60 -1"));
        QCOMPARE(f.outcomes, 0);
        gate.Release();
        QVERIFY(QTest::qWaitFor([&f] { return !f.cycle.IsRunning(); }, 10000));
        // Once released, the window side runs in the same order as in the outcomes rows.
        QCOMPARE(WindowSide(f.journal.Events()),
                 (QStringList{"status:", "start", "status:11010   [ ip req timed out ]", "now",
                              "sample 10:15:00 60 -1", "log host router", "stop",
                              "outcome router [192.0.2.7] 11010 -1 60 10:15:00 11010   [ ip req "
                              "timed out ]"}));
    }

    // A measurement belongs to what it started with: the host (its log file too) and the
    // interval, whatever the user does meanwhile; switched off, it still ends and is recorded.
    void measurementKeepsWhatItStartedWith_data() {
        QTest::addColumn<QString>("newHost");
        QTest::addColumn<int>("newInterval");
        QTest::addColumn<bool>("switchOff");
        QTest::newRow("host edited") << "other.example" << 60 << false;
        QTest::newRow("host emptied") << "" << 60 << false;
        QTest::newRow("interval changed") << "router" << 5 << false;
        QTest::newRow("measuring switched off") << "router" << 60 << true;
        QTest::newRow("all at once") << "x" << 1800 << true;
    }
    void measurementKeepsWhatItStartedWith() {
        QFETCH(QString, newHost);
        QFETCH(int, newInterval);
        QFETCH(bool, switchOff);
        Fixture f;
        // Measuring on, so the switch-off below is a real change.
        f.state.MeasuringOn = true;
        f.probe.address = QStringLiteral("192.0.2.7");
        f.probe.roundTrip = 31;
        // Held in the echo, after the lookup has already used router.
        f.probe.echoGate.closed = true;
        f.cycle.DoPing();
        QVERIFY(QTest::qWaitFor([&f] { return f.probe.echoGate.Waiting(); }, 10000));
        // Changed while the echo is held; the outcome must still carry router, 60 s and the 31 ms
        // sample.
        f.state.HostName = newHost;
        f.state.IntervalSeconds = qint16(newInterval);
        if (switchOff)
            f.state.MeasuringOn = false;
        f.probe.echoGate.Release();
        QVERIFY(QTest::qWaitFor([&f] { return !f.cycle.IsRunning(); }, 10000));
        QCOMPARE(f.probe.resolvedName, QStringLiteral("router"));
        const QStringList events = f.journal.Events();
        QVERIFY2(events.contains("sample 10:15:00 60 31"), qPrintable(events.join('|')));
        QVERIFY2(events.contains("log host router"), qPrintable(events.join('|')));
        QVERIFY2(events.contains("outcome router [192.0.2.7] 0 31 60 10:15:00 [192.0.2.7] = 31 ms"),
                 qPrintable(events.join('|')));
        QCOMPARE(f.status.shown, QStringLiteral("[192.0.2.7] = 31 ms"));
        QVERIFY(!f.state.RecordingHost.has_value());
        QCOMPARE(f.state.HostName, newHost); // the user's edit stays for the next measurement
    }

    void secondStartWhileRunningDoesNothing() {
        Fixture f;
        f.probe.address = QStringLiteral("127.0.0.1");
        f.probe.resolveGate.closed = true;
        f.cycle.DoPing();
        // A second start before the worker has reached the lookup and a third while it is held;
        // neither starts anything.
        f.cycle.DoPing();
        QVERIFY(QTest::qWaitFor([&f] { return f.probe.resolveGate.Waiting(); }, 10000));
        f.cycle.DoPing();
        f.probe.resolveGate.Release();
        QVERIFY(QTest::qWaitFor([&f] { return !f.cycle.IsRunning(); }, 10000));
        // One start and one blanking of the status show that only the first DoPing ran.
        QCOMPARE(f.journal.Events().count("start"), 1);
        QCOMPARE(f.journal.Events().count("status:"), 1);
        QCOMPARE(f.outcomes, 1);
    }

    // The program ends while a lookup hangs: the cycle goes at once, without waiting for the
    // lookup, and the late result touches nothing of it.
    void cycleGoesWhileItsLookupHangs() {
        Fixture f;
        f.probe.address = QStringLiteral("127.0.0.1");
        f.probe.resolveGate.closed = true;
        f.cycle.DoPing();
        QVERIFY(QTest::qWaitFor([&f] { return f.probe.resolveGate.Waiting(); }, 10000));
        // Destroys the cycle while the worker is held in ResolveHost; the probe and the journal
        // live on through their shared owners.
        f.cyclePtr.reset();
        QVERIFY(f.probe.resolveGate.Waiting()); // gone without waiting for the lookup
        const QStringList before = f.journal.Events();
        f.probe.resolveGate.Release();
        // Waits until the released lookup has journaled itself.
        QVERIFY(QTest::qWaitFor([&f] { return f.journal.Events().contains("resolve"); }, 10000));
        QTest::qWait(100); // room for a late result to arrive, which must not
        // Everything but the late resolve is as before: no status, stop, echo or outcome from the
        // destroyed cycle.
        QStringList after = f.journal.Events();
        after.removeAll("resolve");
        QCOMPARE(after, before);
        QCOMPARE(f.outcomes, 0);
        // The echo never ran after the late lookup.
        QVERIFY(f.probe.echoThread == nullptr);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPingCycle)
#include "test_ping_cycle.moc"
