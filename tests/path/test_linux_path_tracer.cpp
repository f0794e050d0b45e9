// The path tracer against the real network stack in a private network namespace where only
// loopback is up: the host is one hop away and answers itself, over the unprivileged
// datagram socket and over the raw fallback, IPv4 and IPv6, by address and by name; a name
// that does not resolve fails the round; a new Start traces the new host only; the tracer
// ends cleanly while it waits; a second user who takes the tracer's identifier blinds it only
// until the tracer notices and moves to a fresh one. The lab tests (run_path_lab.sh) trace longer
// ways.
#include "IcmpIdentifierThief.h"
#include "NetNamespace.h"
#include "path/LinuxPathTracer.h"
#include "probe/Ipv4Text.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(PathRound)

class TestLinuxPathTracer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ReachesTheHost_data();
    void ReachesTheHost();
    void NameThatDoesNotResolve();
    void NewStartTracesTheNewHostOnly();
    void EndsWhileWaiting();
    void SecondUserTakesTheIdentifier_data();
    void SecondUserTakesTheIdentifier();
};

void TestLinuxPathTracer::initTestCase() {
    qRegisterMetaType<PathRound>();
    ENTER_PRIVATE_NETNS_OR_SKIP();
}

void TestLinuxPathTracer::ReachesTheHost_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("datagramAllowed"); // false: only root's raw socket is left
    QTest::addColumn<QString>("target");
    QTest::newRow("IPv4 address, datagram socket") << "127.0.0.1" << true << "127.0.0.1";
    QTest::newRow("IPv4 address, raw socket") << "127.0.0.1" << false << "127.0.0.1";
    QTest::newRow("IPv6 address, datagram socket") << "::1" << true << "::1";
    QTest::newRow("IPv6 address, raw socket") << "::1" << false << "::1";
    QTest::newRow("name from /etc/hosts") << "localhost" << true << "127.0.0.1";
}

void TestLinuxPathTracer::ReachesTheHost() {
    QFETCH(QString, host);
    QFETCH(bool, datagramAllowed);
    QFETCH(QString, target);
    QVERIFY(TestNet::WriteSysctl("net/ipv4/ping_group_range",
                                 datagramAllowed ? "0 2147483647" : "1 0"));
    LinuxPathTracer tracer;
    QSignalSpy rounds(&tracer, &PathTracer::RoundFinished);
    QSignalSpy failures(&tracer, &PathTracer::RoundFailed);
    tracer.Start(host, 1000);
    QVERIFY(tracer.IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 2, 15000);
    QCOMPARE(failures.size(), 0);
    for (const QList<QVariant>& signal : rounds) {
        const PathRound round = signal[0].value<PathRound>();
        QCOMPARE(round.host, host);
        QCOMPARE(round.hops.size(), std::size_t(1));
        const HopProbe& hop = round.hops[0];
        QCOMPARE(hop.hop, 1);
        QCOMPARE(hop.outcome, HopOutcome::Reached);
        QVERIFY(hop.from);
        QCOMPARE(hop.from->isIpv6 ? FormatIpv6(*hop.from) : FormatDottedQuad(hop.from->ipv4),
                 target);
        QVERIFY(hop.sentAtMs >= round.startedAtMs);
    }
    tracer.Stop();
    QVERIFY(!tracer.IsRunning());
}

void TestLinuxPathTracer::NameThatDoesNotResolve() {
    LinuxPathTracer tracer;
    QSignalSpy rounds(&tracer, &PathTracer::RoundFinished);
    QSignalSpy failures(&tracer, &PathTracer::RoundFailed);
    tracer.Start(QStringLiteral("no-such-host.invalid"), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(failures.size() >= 1, 15000);
    QCOMPARE(failures[0][0].toString(), QStringLiteral("no-such-host.invalid"));
    QCOMPARE(failures[0][1].toString(), QStringLiteral("Name nicht gefunden"));
    QCOMPARE(rounds.size(), 0);
}

void TestLinuxPathTracer::NewStartTracesTheNewHostOnly() {
    QVERIFY(TestNet::WriteSysctl("net/ipv4/ping_group_range", "0 2147483647"));
    LinuxPathTracer tracer;
    QSignalSpy rounds(&tracer, &PathTracer::RoundFinished);
    tracer.Start(QStringLiteral("127.0.0.1"), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 1, 15000);
    // Replaced before the next round: whatever the old host's rounds left in flight or queued
    // never comes out after this call.
    tracer.Start(QStringLiteral("::1"), 1000);
    rounds.clear();
    QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 2, 15000);
    for (const QList<QVariant>& signal : rounds)
        QCOMPARE(signal[0].value<PathRound>().host, QStringLiteral("::1"));
}

void TestLinuxPathTracer::EndsWhileWaiting() {
    // A host that never answers keeps requests out for the whole interval; the tracer is
    // destroyed in the middle of them (the sanitizer build sees any thread or memory left).
    QVERIFY(TestNet::WriteSysctl("net/ipv4/icmp_echo_ignore_all", "1"));
    QVERIFY(TestNet::WriteSysctl("net/ipv6/icmp/echo_ignore_all", "1"));
    {
        LinuxPathTracer tracer;
        QSignalSpy rounds(&tracer, &PathTracer::RoundFinished);
        tracer.Start(QStringLiteral("127.0.0.1"), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 1, 15000);
        // Every hop limit was tried for a host that never answered.
        QCOMPARE(rounds[0][0].value<PathRound>().hops.size(), std::size_t(kMaxHops));
        QCOMPARE(rounds[0][0].value<PathRound>().hops.back().outcome, HopOutcome::NoAnswer);
    }
    QVERIFY(TestNet::WriteSysctl("net/ipv4/icmp_echo_ignore_all", "0"));
    QVERIFY(TestNet::WriteSysctl("net/ipv6/icmp/echo_ignore_all", "0"));
}

void TestLinuxPathTracer::SecondUserTakesTheIdentifier_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4") << "127.0.0.1";
    QTest::newRow("IPv6") << "::1";
}

// Another local user (nobody, no privileges) binds the identifier of the tracer's socket and
// holds it for 5 s; the kernel hands that socket every answer meanwhile. The tracer notices
// the second owner once its requests go unanswered and moves to a fresh identifier: rounds
// reach the host again while the other socket still holds the old one.
void TestLinuxPathTracer::SecondUserTakesTheIdentifier() {
    QFETCH(QString, host);
    const bool ipv6 = host.contains(':');
    constexpr int kHoldMs = 5000;
    QVERIFY(TestNet::WriteSysctl("net/ipv4/ping_group_range", "0 2147483647"));
    LinuxPathTracer tracer;
    QSignalSpy rounds(&tracer, &PathTracer::RoundFinished);
    tracer.Start(host, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(rounds.size() >= 1, 15000);
    IcmpIdentifierThief thief(ipv6, kHoldMs);
    QVERIFY(thief.Watching());
    const IcmpIdentifierThief::Report report = thief.Finish(); // the rounds come in meanwhile
    QVERIFY2(report.identifier >= 0, "the second user found no identifier to take");
    QVERIFY2(report.packetsTaken >= 1, "the second user took no answer of the tracer's");
    int reachedWhileHeld = 0;
    for (const QList<QVariant>& signal : rounds) {
        const PathRound round = signal[0].value<PathRound>();
        if (round.startedAtMs > report.tookAtMs &&
            round.startedAtMs + LinuxPathTracer::kDeadlineMs < report.tookAtMs + kHoldMs &&
            round.hops.size() == 1 && round.hops[0].outcome == HopOutcome::Reached)
            ++reachedWhileHeld;
    }
    QVERIFY2(reachedWhileHeld >= 1, qPrintable(QString::number(rounds.size())));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLinuxPathTracer)
#include "test_linux_path_tracer.moc"
