// The direct echoes beside the path's rounds without sockets: the routers learnt from a round
// (never the host), asked in turn a few times a minute and evenly apart, a reply taken only
// from the router asked with its sequence, a request without reply ended at its deadline.
#include "path/DirectEchoes.h"
#include "path/HopRounds.h"

#include <QtTest>

namespace {
constexpr qint64 kSecondNs = 1'000'000'000;
constexpr quint16 kIdentifier = 0x4242;

IpAddress Router(int hop) {
    return IpAddress(0x0A630001 + quint32(hop) * 0x100);
}

// Hops 1..3 answer time-exceeded (hop 2 only when asked), the host answers at hop 4.
PathRound Round(bool hop2Answers = true) {
    PathRound round;
    round.target = IpAddress(0x0A630402);
    for (int hop = 1; hop <= 4; ++hop) {
        HopProbe probe;
        probe.hop = hop;
        probe.outcome = hop == 4 ? HopOutcome::Reached : HopOutcome::TimeExceeded;
        probe.from = hop == 4 ? round.target : Router(hop);
        if (hop == 2 && !hop2Answers) {
            probe.outcome = HopOutcome::NoAnswer;
            probe.from.reset();
        }
        round.hops.push_back(probe);
    }
    return round;
}

EchoAnswer ReplyTo(const DirectEchoes::Due& due, const IpAddress& from) {
    EchoAnswer answer;
    answer.kind = IcmpMatchKind::Reply;
    answer.identifier = kIdentifier;
    answer.sequence = due.sequence;
    answer.from = from;
    return answer;
}
} // namespace

class TestDirectEchoes : public QObject {
    Q_OBJECT
private slots:
    void nothingBeforeRoutersAreKnown() {
        DirectEchoes echoes(kSecondNs);
        QVERIFY(!echoes.NextDue());
        QVERIFY(!echoes.NextWakeNs());
    }

    // Three routers, four times a minute each: one request every five seconds, in turn; a
    // router that missed a round keeps its place; the host is never asked.
    void routersInTurnEvenlyApart() {
        DirectEchoes echoes(kSecondNs);
        echoes.Learn(Round());
        echoes.Learn(Round(false));
        QList<int> hops;
        qint64 now = 100 * kSecondNs;
        QList<qint64> gaps;
        qint64 last = -1;
        for (int i = 0; i < 12; ++i) {
            const auto due = echoes.NextDue();
            QVERIFY(due);
            QCOMPARE(HopOfSequence(due->sequence), DirectEchoes::kSequenceHop);
            now = std::max(now, due->atNs);
            if (last >= 0)
                gaps << now - last;
            last = now;
            hops << due->hop;
            QCOMPARE(due->address, Router(due->hop));
            echoes.Sent(*due, now, 0, true);
            QVERIFY(echoes.Take(ReplyTo(*due, Router(due->hop)), kIdentifier, now + 1000));
        }
        QCOMPARE(hops, (QList<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
        for (const qint64 gap : gaps)
            QCOMPARE(gap, 5 * kSecondNs);
        const std::vector<DirectEcho> done = echoes.TakeFinished();
        QCOMPARE(done.size(), size_t(12));
        for (const DirectEcho& echo : done)
            QVERIFY(echo.answered);
        QVERIFY(echoes.TakeFinished().empty());
    }

    // A reply from another address, with another identifier or sequence is not ours; a request
    // without reply ends unanswered at its deadline; a failed send ends at once.
    void repliesAndDeadlines() {
        DirectEchoes echoes(kSecondNs);
        echoes.Learn(Round());
        auto due = echoes.NextDue();
        echoes.Sent(*due, 0, 1, true);
        QVERIFY(!echoes.Take(ReplyTo(*due, Router(3)), kIdentifier, 10));
        EchoAnswer other = ReplyTo(*due, Router(1));
        other.identifier = 7;
        QVERIFY(!echoes.Take(other, kIdentifier, 10));
        other = ReplyTo(*due, Router(1));
        other.sequence = HopSequence(5, 1);
        QVERIFY(!echoes.Take(other, kIdentifier, 10));
        echoes.Expire(kSecondNs - 1);
        QVERIFY(echoes.TakeFinished().empty());
        echoes.Expire(kSecondNs);
        auto done = echoes.TakeFinished();
        QCOMPARE(done.size(), size_t(1));
        QVERIFY(!done[0].answered);
        QCOMPARE(done[0].hop, 1);
        due = echoes.NextDue();
        QCOMPARE(due->hop, 2);
        echoes.Sent(*due, 2 * kSecondNs, 2, false);
        done = echoes.TakeFinished();
        QCOMPARE(done.size(), size_t(1));
        QVERIFY(!done[0].answered);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDirectEchoes)
#include "test_direct_echoes.moc"
