// The path tracer's bookkeeping without sockets: the sequence that names a round's request
// to a hop, the random sequence and token that name it on the wire, which answers belong to
// which request, when a round is whole and handed over, how
// the requests of a round spread over the interval, and the host's distance learnt and
// forgotten. Answers are made up; the clock is a number.
#include "path/HopRequestKeys.h"
#include "path/HopRounds.h"
#include "probe/IpStatus.h"

#include <QtTest>
#include <functional>
#include <set>

Q_DECLARE_METATYPE(HopOutcome)

namespace {
constexpr qint64 kMs = 1000000;
constexpr qint64 kIntervalNs = 1000 * kMs;
constexpr qint64 kDeadlineNs = 1000 * kMs;
constexpr quint16 kIdentifier = 0x4242;
const IpAddress kHost(0x0A630402);

IpAddress Router(int hop) {
    return IpAddress(0x0A630001 + quint32(hop) * 0x100);
}

// A router's time-exceeded about the request of the round to the hop.
EchoAnswer TimeExceeded(int round, int hop) {
    EchoAnswer answer;
    answer.kind = IcmpMatchKind::Error;
    answer.status = kStatusTtlExpiredTransit;
    answer.identifier = kIdentifier;
    answer.sequence = HopSequence(round, hop);
    answer.destination = kHost;
    answer.from = Router(hop);
    return answer;
}

// The host's reply to the request of the round to the hop.
EchoAnswer Reply(int round, int hop) {
    EchoAnswer answer;
    answer.kind = IcmpMatchKind::Reply;
    answer.identifier = kIdentifier;
    answer.sequence = HopSequence(round, hop);
    answer.destination = kHost;
    answer.from = kHost;
    return answer;
}

// Sends every request due up to nowNs, as the tracer's thread does.
int SendDue(HopRounds& rounds, qint64 nowNs) {
    int sent = 0;
    while (const std::optional<HopRounds::Due> due = rounds.NextDue()) {
        if (due->atNs > nowNs)
            break;
        rounds.Sent(*due, due->atNs, 0, true);
        ++sent;
    }
    return sent;
}

// A whole round against a host `distance` hops away: every due request sent and answered
// at once (routers before the host, the host at its distance), until nothing is due; hops
// from silentFrom on answer nothing. Returns the hops that got a request.
int AnswerRound(HopRounds& rounds, int round, qint64 startNs, int distance,
                int silentFrom = kMaxHops + 1) {
    int sent = 0;
    while (const std::optional<HopRounds::Due> due = rounds.NextDue()) {
        rounds.Sent(*due, due->atNs, 0, true);
        ++sent;
        if (due->hop >= silentFrom)
            continue;
        const EchoAnswer answer =
            due->hop >= distance ? Reply(round, due->hop) : TimeExceeded(round, due->hop);
        rounds.Take(answer, kIdentifier, due->atNs + kMs);
    }
    rounds.Expire(startNs + 3 * kIntervalNs);
    return sent;
}
} // namespace

class TestHopRounds : public QObject {
    Q_OBJECT
private slots:
    void SequenceNamesRoundAndHop_data();
    void SequenceNamesRoundAndHop();
    void WhichAnswerCounts_data();
    void WhichAnswerCounts();
    void SpreadOverTheIntervalAndStopAtTheHost();
    void DistanceLearntBeforeTheRoundIsWhole();
    void LongerWayProbedFurther();
    void DistanceForgottenWhenTheHostStaysSilent();
    void RoundsHandedOverInOrder();
    void FailedSendEndsTheRound();
    void WireKeys_data();
    void WireKeys();
    void WireSequencesUnpredictable();
};

void TestHopRounds::SequenceNamesRoundAndHop_data() {
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("hop");
    QTest::newRow("first round, first hop") << 0 << 1;
    QTest::newRow("last hop") << 7 << kMaxHops;
    QTest::newRow("last round number before the wrap") << 2047 << 17;
    QTest::newRow("round number wraps") << 2048 + 5 << 3;
}

void TestHopRounds::SequenceNamesRoundAndHop() {
    QFETCH(int, round);
    QFETCH(int, hop);
    const quint16 sequence = HopSequence(round, hop);
    QCOMPARE(HopOfSequence(sequence), hop);
    QCOMPARE(RoundOfSequence(sequence), round % 2048);
    // Neighbouring rounds and hops never share a sequence.
    QVERIFY(HopSequence(round + 1, hop) != sequence);
    QVERIFY(HopSequence(round, hop == 1 ? 2 : hop - 1) != sequence);
}

void TestHopRounds::WhichAnswerCounts_data() {
    QTest::addColumn<EchoAnswer>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<HopOutcome>("outcome"); // of hop 2 when the round is handed over
    QTest::newRow("router's time exceeded")
        << TimeExceeded(0, 2) << true << HopOutcome::TimeExceeded;
    QTest::newRow("host's reply") << Reply(0, 2) << true << HopOutcome::Reached;
    EchoAnswer a = TimeExceeded(0, 2);
    a.status = kStatusDestHostUnreachable;
    QTest::newRow("unreachable") << a << true << HopOutcome::Unreachable;
    a = TimeExceeded(0, 2);
    a.status = kStatusSourceQuench;
    QTest::newRow("source quench says nothing") << a << false << HopOutcome::NoAnswer;
    a = TimeExceeded(0, 2);
    a.identifier = kIdentifier + 1;
    QTest::newRow("another identifier (the main probe's)") << a << false << HopOutcome::NoAnswer;
    a = TimeExceeded(0, 2);
    a.destination = IpAddress(0x0A630403);
    QTest::newRow("about another destination") << a << false << HopOutcome::NoAnswer;
    a = TimeExceeded(0, 2);
    a.destination.reset();
    QTest::newRow("destination not named") << a << true << HopOutcome::TimeExceeded;
    QTest::newRow("another round's sequence")
        << TimeExceeded(1, 2) << false << HopOutcome::NoAnswer;
    a = Reply(0, 2);
    a.from = Router(2);
    QTest::newRow("reply from another address") << a << false << HopOutcome::NoAnswer;
    QTest::newRow("request not sent yet") << TimeExceeded(0, 5) << false << HopOutcome::NoAnswer;
}

void TestHopRounds::WhichAnswerCounts() {
    QFETCH(EchoAnswer, answer);
    QFETCH(bool, taken);
    QFETCH(HopOutcome, outcome);
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    QCOMPARE(SendDue(rounds, 40 * kMs), 2); // hops 1 and 2 of 30, 33 ms apart
    QCOMPARE(rounds.Take(answer, kIdentifier, 50 * kMs), taken);
    // The same answer again is never taken twice.
    QVERIFY(!rounds.Take(answer, kIdentifier, 51 * kMs));
    SendDue(rounds, 2 * kIntervalNs);
    rounds.Expire(3 * kIntervalNs);
    const std::vector<PathRound> finished = rounds.TakeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    const HopProbe& probe = finished[0].hops[1];
    QCOMPARE(probe.outcome, outcome);
    if (taken) {
        QVERIFY(probe.from == answer.from);
        QCOMPARE(probe.roundTripUs, qint64((50 * kMs - 1000 * kMs / 30) / 1000));
    }
    QCOMPARE(finished[0].hops.size(),
             std::size_t(outcome == HopOutcome::Reached || outcome == HopOutcome::Unreachable
                             ? 2
                             : kMaxHops));
}

void TestHopRounds::SpreadOverTheIntervalAndStopAtTheHost() {
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 1000, QStringLiteral("host"), kHost);
    // Unknown distance: one request every 1000 / 30 ms, hop 1 at once.
    QCOMPARE(SendDue(rounds, 0), 1);
    QCOMPARE(SendDue(rounds, 33 * kMs), 0);
    QCOMPARE(SendDue(rounds, 34 * kMs), 1);
    QCOMPARE(SendDue(rounds, 99 * kMs), 1);
    QVERIFY(rounds.Take(Reply(0, 3), kIdentifier, 101 * kMs));
    QVERIFY(!rounds.NextDue()); // nothing beyond the host
    rounds.Take(TimeExceeded(0, 1), kIdentifier, 102 * kMs);
    QVERIFY(rounds.TakeFinished().empty()); // hop 2 waits for its deadline
    QCOMPARE(*rounds.NextWakeNs(), 1000 * kMs / 30 + kDeadlineNs);
    rounds.Expire(1000 * kMs / 30 + kDeadlineNs);
    const std::vector<PathRound> finished = rounds.TakeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QCOMPARE(finished[0].startedAtMs, 1000);
    QCOMPARE(finished[0].hops.size(), std::size_t(3));
    QCOMPARE(finished[0].hops[1].outcome, HopOutcome::NoAnswer);
    QVERIFY(!finished[0].hops[1].from);
    QCOMPARE(finished[0].hops[2].outcome, HopOutcome::Reached);
    // Known distance: the next round sends 3 requests, 333 ms apart.
    rounds.Open(1, kIntervalNs, 2000, QStringLiteral("host"), kHost);
    QCOMPARE(SendDue(rounds, kIntervalNs), 1);
    QCOMPARE(rounds.NextDue()->atNs, kIntervalNs + kIntervalNs / 3);
    QCOMPARE(AnswerRound(rounds, 1, kIntervalNs, 3), 2);
    QCOMPARE(rounds.TakeFinished()[0].hops.size(), std::size_t(3));
}

void TestHopRounds::DistanceLearntBeforeTheRoundIsWhole() {
    // The host answers in round 0 while hop 1 still waits for its deadline; round 1 opens
    // then and must already send only as far as the host.
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    SendDue(rounds, 100 * kMs);
    QVERIFY(rounds.Take(Reply(0, 4), kIdentifier, 101 * kMs));
    QCOMPARE(rounds.KnownDistance(), std::optional<int>(4));
    rounds.Open(1, 500 * kMs, 0, QStringLiteral("host"), kHost);
    QCOMPARE(AnswerRound(rounds, 1, 500 * kMs, 4), 4);
}

void TestHopRounds::LongerWayProbedFurther() {
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    QCOMPARE(AnswerRound(rounds, 0, 0, 2), 2);
    rounds.TakeFinished();
    // Now the host is 4 hops away: hop 2 is a router, so the round goes on past it.
    rounds.Open(1, kIntervalNs, 0, QStringLiteral("host"), kHost);
    QCOMPARE(AnswerRound(rounds, 1, kIntervalNs, 4), 4);
    const std::vector<PathRound> finished = rounds.TakeFinished();
    QCOMPARE(finished[0].hops.size(), std::size_t(4));
    QCOMPARE(finished[0].hops[3].outcome, HopOutcome::Reached);
    QCOMPARE(rounds.KnownDistance(), std::optional<int>(4));
}

void TestHopRounds::DistanceForgottenWhenTheHostStaysSilent() {
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    AnswerRound(rounds, 0, 0, 3);
    rounds.TakeFinished();
    // The host stops answering at its distance: rounds send 3 requests while it is remembered,
    // then every hop again.
    for (int round = 1; round <= HopRounds::kForgetDistanceAfter; ++round) {
        const qint64 startNs = round * 3 * kIntervalNs;
        rounds.Open(round, startNs, 0, QStringLiteral("host"), kHost);
        QCOMPARE(AnswerRound(rounds, round, startNs, 3, 3), 3);
        rounds.TakeFinished();
    }
    QCOMPARE(rounds.KnownDistance(), std::optional<int>());
    rounds.Open(9, 20 * kIntervalNs, 0, QStringLiteral("host"), kHost);
    QCOMPARE(AnswerRound(rounds, 9, 20 * kIntervalNs, 5), 5);
}

void TestHopRounds::RoundsHandedOverInOrder() {
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    AnswerRound(rounds, 0, 0, 2);
    rounds.TakeFinished();
    rounds.Open(1, kIntervalNs, 1, QStringLiteral("host"), kHost);
    SendDue(rounds, kIntervalNs); // hop 1 of round 1 waits for its deadline
    rounds.Open(2, 2 * kIntervalNs, 2, QStringLiteral("host"), kHost);
    SendDue(rounds, 2 * kIntervalNs + kIntervalNs);
    QVERIFY(rounds.Take(TimeExceeded(2, 1), kIdentifier, 2 * kIntervalNs + kMs));
    QVERIFY(rounds.Take(Reply(2, 2), kIdentifier, 2 * kIntervalNs + kIntervalNs / 2 + kMs));
    QVERIFY(rounds.Take(Reply(1, 2), kIdentifier, 2 * kIntervalNs));
    QVERIFY(rounds.TakeFinished().empty()); // round 2 is whole, round 1 is not
    rounds.Expire(kIntervalNs + kDeadlineNs);
    const std::vector<PathRound> finished = rounds.TakeFinished();
    QCOMPARE(finished.size(), std::size_t(2));
    QCOMPARE(finished[0].startedAtMs, 1);
    QCOMPARE(finished[0].hops[0].outcome, HopOutcome::NoAnswer);
    QCOMPARE(finished[1].startedAtMs, 2);
    QVERIFY(rounds.IsEmpty());
}

void TestHopRounds::FailedSendEndsTheRound() {
    HopRounds rounds(kIntervalNs, kDeadlineNs);
    rounds.Open(0, 0, 0, QStringLiteral("host"), kHost);
    const HopRounds::Due due = *rounds.NextDue();
    rounds.Sent(due, 0, 7, false);
    QVERIFY(!rounds.Take(TimeExceeded(0, 1), kIdentifier, kMs)); // it never went out
    // The round ends there: the next hops would fail alike.
    QVERIFY(!rounds.NextDue());
    const std::vector<PathRound> finished = rounds.TakeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QCOMPARE(finished[0].hops.size(), std::size_t(1));
    QCOMPARE(finished[0].hops[0].outcome, HopOutcome::SendFailed);
    QCOMPARE(finished[0].hops[0].sentAtMs, 7);
    QCOMPARE(rounds.KnownDistance(), std::optional<int>()); // no distance learnt from it
}

Q_DECLARE_METATYPE(std::function<void(EchoAnswer&)>)

void TestHopRounds::WireKeys_data() {
    using Change = std::function<void(EchoAnswer&)>;
    QTest::addColumn<bool>("reply");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("resolved");
    const Change none = [](EchoAnswer&) {};
    const Change otherToken = [](EchoAnswer& a) { a.echoedToken[5] ^= 0x80; };
    const Change quoteHeaderOnly = [](EchoAnswer& a) { a.echoedTokenBytes = 0; };
    const Change quotePart = [](EchoAnswer& a) { a.echoedTokenBytes = 6; };
    const Change quotePartOfOther = [](EchoAnswer& a) {
        a.echoedTokenBytes = 6;
        a.echoedToken[0] ^= 0x01;
    };
    const Change otherSequence = [](EchoAnswer& a) { ++a.sequence; };
    QTest::newRow("time exceeded quoting the token") << false << none << true;
    QTest::newRow("host's reply with the token") << true << none << true;
    QTest::newRow("forged time exceeded, another token") << false << otherToken << false;
    QTest::newRow("forged reply, another token") << true << otherToken << false;
    // A router that quotes only the echo header: the random sequence alone decides.
    QTest::newRow("time exceeded quoting the echo header only") << false << quoteHeaderOnly << true;
    QTest::newRow("time exceeded quoting part of the token") << false << quotePart << true;
    QTest::newRow("forged, part of another token") << false << quotePartOfOther << false;
    QTest::newRow("reply without the token") << true << quoteHeaderOnly << false;
    QTest::newRow("a sequence never issued") << false << otherSequence << false;
}

// Answers are known by the random sequence and token each request went out with: HopRounds'
// name of the request comes back only for an answer that carries them.
void TestHopRounds::WireKeys() {
    using Change = std::function<void(EchoAnswer&)>;
    QFETCH(bool, reply);
    QFETCH(Change, change);
    QFETCH(bool, resolved);
    HopRequestKeys keys;
    const quint16 named = HopSequence(3, 2);
    const HopRequestKeys::Issued issued = keys.Issue(named, 10 * kMs);
    (void)keys.Issue(HopSequence(3, 3), 20 * kMs);
    EchoAnswer answer = reply ? Reply(3, 2) : TimeExceeded(3, 2);
    answer.sequence = issued.sequence;
    answer.echoedToken = issued.token;
    answer.echoedTokenBytes = kEchoTokenBytes;
    change(answer);
    QCOMPARE(keys.Resolve(answer), resolved ? std::optional(named) : std::nullopt);
    // Once forgotten, no answer resolves.
    keys.Forget(15 * kMs);
    QCOMPARE(keys.Size(), std::size_t(1));
    QVERIFY(!keys.Resolve(answer));
}

// No two requests kept share a wire sequence, and the sequences do not follow the rounds and
// hops they name (the old naming was the round and hop themselves).
void TestHopRounds::WireSequencesUnpredictable() {
    HopRequestKeys keys;
    std::set<quint16> sequences;
    std::set<EchoToken> tokens;
    int named = 0;
    for (int round = 0; round < 4; ++round) {
        for (int hop = 1; hop <= kMaxHops; ++hop) {
            const HopRequestKeys::Issued issued = keys.Issue(HopSequence(round, hop), 0);
            sequences.insert(issued.sequence);
            tokens.insert(issued.token);
            named += issued.sequence == HopSequence(round, hop);
        }
    }
    QCOMPARE(sequences.size(), std::size_t(4 * kMaxHops));
    QCOMPARE(tokens.size(), std::size_t(4 * kMaxHops));
    QVERIFY2(named < 3, qPrintable(QString::number(named)));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestHopRounds)
#include "test_hop_rounds.moc"
