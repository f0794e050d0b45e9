// The path's figures and verdict over scripted rounds: loss that starts at a hop and reaches the
// host, a router that answers only some requests, a router that never answers, noise that is
// not loss, a host that is not reached, IPv6; the per-hop counts and round trips; route changes
// that hold against a hop that alternates between two routers.
#include "ScriptedRounds.h"
#include "path/PathFigures.h"
#include "path/PathVerdict.h"

#include <QtTest>

namespace {

// Four hops of an IPv4 route in the order they are probed; the last is the host, which hopFigures
// confirms as the snapshot's target text.
const QStringList kLab{"10.99.0.1", "10.99.1.2", "10.99.2.2", "10.99.3.2"};
// The same four-hop route in IPv6, so the verdict's wording is also checked with addresses that
// contain colons.
const QStringList kLab6{"2001:db8:0::1", "2001:db8:1::2", "2001:db8:2::2", "2001:db8:3::2"};

// Feeds the first `rounds` scripted rounds of one script, in order, into a fresh PathFigures reset
// for the host "ziel", and returns the snapshot taken after the last round; each call starts from
// empty figures, so no row sees another row's rounds.
PathSnapshot SnapshotOf(const PathScript& script, int rounds) {
    PathFigures figures;
    figures.Reset(QStringLiteral("ziel"));
    for (const PathRound& round : ScriptedRounds(script, rounds))
        figures.AddRound(round);
    return figures.Snapshot();
}

} // namespace

// Each data-driven slot pairs with its _data slot: QtTest runs the slot once per row added there,
// and QFETCH reads that row's columns by name and type.
class TestPathFigures : public QObject {
    Q_OBJECT
private slots:
    // lossEvery holds one entry per hop: 0 answers every request, -1 never answers, and n loses
    // every nth request, as the counts in hopFigures bear out (every fifth lost gives 6 of 30);
    // reaches says whether the host answers at all.
    void verdict_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QList<int>>("lossEvery");
        QTest::addColumn<bool>("reaches");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("clean") << kLab << QList<int>{0, 0, 0, 0} << true << 60
                               << "Kein Verlust auf der Strecke bis zum Ziel (4 Hops)";
        // Hops 3 and 4 both lose a fifth while hops 1 and 2 lose nothing, so the loss starts at
        // hop 3 and runs unbroken to the host; because it does not start at hop 1, it is placed
        // behind the router.
        QTest::newRow("loss from hop 3 behind the router")
            << kLab << QList<int>{0, 0, 5, 5} << true << 60
            << "Verlust ab Hop 3 (10.99.2.2), er reicht bis zum Ziel: die Strecke hinter Ihrem "
               "Router";
        QTest::newRow("loss from hop 2")
            << kLab << QList<int>{0, 5, 5, 5} << true << 60
            << "Verlust ab Hop 2 (10.99.1.2), er reicht bis zum Ziel: die Strecke hinter Ihrem "
               "Router";
        // Loss that already starts at hop 1 is placed in the own network or router rather than
        // behind it.
        QTest::newRow("loss from hop 1: the own network")
            << kLab << QList<int>{5, 5, 5, 5} << true << 60
            << "Verlust ab Hop 1 (10.99.0.1), er reicht bis zum Ziel: Ihr eigenes Netz oder Ihr "
               "Router";
        QTest::newRow("only the host loses")
            << kLab << QList<int>{0, 0, 0, 5} << true << 60
            << "Verlust ab Hop 4 (10.99.3.2), er reicht bis zum Ziel: das Ziel selbst";
        // With a one-hop route, hop 1 is also the host, and the host wording wins over the
        // own-network wording.
        QTest::newRow("the host is the first hop")
            << QStringList{"10.99.0.1"} << QList<int>{4} << true << 60
            << "Verlust ab Hop 1 (10.99.0.1), er reicht bis zum Ziel: das Ziel selbst";
        // Hop 1 loses a third but the host loses nothing, so the missing answers are read as a
        // router limiting its replies, not as loss on the path.
        QTest::newRow("router limits its answers")
            << kLab << QList<int>{3, 0, 0, 0} << true << 60
            << "Hop 1 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht betroffen";
        QTest::newRow("two routers limit their answers")
            << kLab << QList<int>{3, 0, 4, 0} << true << 60
            << "Hop 1 und Hop 3 beantworten nur einen Teil der Anfragen; das Ziel ist nicht "
               "betroffen";
        // Hop 1 loses half, more than the fifth that hops 3 and 4 lose, and hop 2 loses nothing in
        // between; hop 1 is taken as limiting, and the loss is dated from hop 3.
        QTest::newRow("a limiting router before the loss that reaches the host")
            << kLab << QList<int>{2, 0, 5, 5} << true << 60
            << "Verlust ab Hop 3 (10.99.2.2), er reicht bis zum Ziel: die Strecke hinter Ihrem "
               "Router";
        // Half of its answers missing while the host loses a fifth: the router in front limits
        // its answers, the loss itself begins behind it.
        QTest::newRow("a limiting router in front of the loss")
            << kLab << QList<int>{2, 5, 5, 5} << true << 60
            << "Verlust ab Hop 2 (10.99.1.2), er reicht bis zum Ziel: die Strecke hinter Ihrem "
               "Router";
        // Hop 3 losing half inside a run that starts at hop 2 with a fifth does not move where the
        // loss begins.
        QTest::newRow("a limiting router inside the loss")
            << kLab << QList<int>{0, 5, 2, 5} << true << 60
            << "Verlust ab Hop 2 (10.99.1.2), er reicht bis zum Ziel: die Strecke hinter Ihrem "
               "Router";
        // Four rounds are too few whatever they show: here two of four lost at the host still give
        // no verdict.
        QTest::newRow("two of the first four lost is no verdict yet")
            << kLab << QList<int>{0, 0, 0, 2} << true << 4
            << "Noch kein Urteil: zu wenige Antworten";
        QTest::newRow("four clean rounds are no verdict yet")
            << kLab << QList<int>{0, 0, 0, 0} << true << 4
            << "Noch kein Urteil: zu wenige Antworten";
        // A hop that never answers is counted neither as loss nor as the start of loss.
        QTest::newRow("a silent router is no loss")
            << kLab << QList<int>{0, -1, 0, 0} << true << 60
            << "Kein Verlust auf der Strecke bis zum Ziel (4 Hops)";
        // The silent hop 2 between lossy hop 1 and lossy hops 3 and 4 does not cut the run, so the
        // loss is still dated from hop 1.
        QTest::newRow("a silent router does not break the loss")
            << kLab << QList<int>{5, -1, 5, 5} << true << 60
            << "Verlust ab Hop 1 (10.99.0.1), er reicht bis zum Ziel: Ihr eigenes Netz oder Ihr "
               "Router";
        // One lost request of 60 at the host is taken as noise, and so are 2 of 200 (1 %) in the
        // next row.
        QTest::newRow("one lost request is noise")
            << kLab << QList<int>{0, 0, 0, 60} << true << 60
            << "Kein Verlust auf der Strecke bis zum Ziel (4 Hops)";
        QTest::newRow("one in a hundred is noise")
            << kLab << QList<int>{0, 0, 0, 100} << true << 200
            << "Kein Verlust auf der Strecke bis zum Ziel (4 Hops)";
        // Two of twenty lost at the host is loss, but twenty clean answers of hop 3 could still
        // hide up to 16 %: where it begins is not known yet.
        QTest::newRow("two in twenty cannot say where")
            << kLab << QList<int>{0, 0, 0, 10} << true << 20
            << "Noch kein Urteil: zu wenige Antworten";
        // With 60 rounds the same tenth lost at the host (6 of 60) gives a verdict, since hop 3's
        // 60 clean answers now place the start at the host.
        QTest::newRow("six in sixty is loss at the host")
            << kLab << QList<int>{0, 0, 0, 10} << true << 60
            << "Verlust ab Hop 4 (10.99.3.2), er reicht bis zum Ziel: das Ziel selbst";
        // When the host does not answer, 10 rounds already give a verdict, which names the last
        // hop that answered.
        QTest::newRow("host not reached")
            << kLab << QList<int>{0, 0, -1, -1} << false << 10
            << "Das Ziel antwortet nicht; die Strecke endet nach Hop 2 (10.99.1.2)";
        // If only hop 1 answers, the verdict names it as the user's router.
        QTest::newRow("host not reached, only the router answers")
            << kLab << QList<int>{0, -1, -1, -1} << false << 10
            << "Das Ziel antwortet nicht; die Strecke endet nach Hop 1 (10.99.0.1), Ihrem Router";
        QTest::newRow("nothing answers")
            << kLab << QList<int>{-1, -1, -1, -1} << false << 10
            << "Das Ziel antwortet nicht, und kein Hop antwortet: die Strecke endet schon in Ihrem "
               "eigenen Netz";
        // IPv6 addresses appear in the verdict as given, here after 40 rounds with a quarter lost
        // from hop 2 on.
        QTest::newRow("IPv6 loss from hop 2")
            << kLab6 << QList<int>{0, 4, 4, 4} << true << 40
            << "Verlust ab Hop 2 (2001:db8:1::2), er reicht bis zum Ziel: die Strecke hinter "
               "Ihrem Router";
        QTest::newRow("IPv6 router limits its answers")
            << kLab6 << QList<int>{0, 0, 2, 0} << true << 60
            << "Hop 3 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht betroffen";
    }
    // Besides the verdict, the snapshot must report whether the host was reached and how many
    // rounds were fed, up to the 200 of the noise row.
    void verdict() {
        QFETCH(QStringList, addresses);
        QFETCH(QList<int>, lossEvery);
        QFETCH(bool, reaches);
        QFETCH(int, rounds);
        QFETCH(QString, verdict);
        const PathSnapshot s = SnapshotOf({addresses, lossEvery, reaches}, rounds);
        QCOMPARE(s.verdict, verdict);
        QCOMPARE(s.reachesHost, reaches);
        QCOMPARE(s.rounds, rounds);
    }

    // An empty snapshot gives its own "not measured yet" sentence, distinct from the "too few
    // answers" one, and has no rows.
    void noRoundsYet() {
        PathFigures figures;
        figures.Reset(QStringLiteral("ziel"));
        const PathSnapshot s = figures.Snapshot();
        QCOMPARE(s.verdict, QStringLiteral("Die Strecke ist noch nicht gemessen"));
        QVERIFY(s.rows.empty());
    }

    // Each hop's counts and round trips: hop h answers after h ms plus 0, 0.1 or 0.2 ms.
    void hopFigures() {
        // 30 rounds with hop 2 silent and hops 3 and 4 losing every fifth request.
        const PathSnapshot s = SnapshotOf({kLab, {0, -1, 5, 5}}, 30);
        QCOMPARE(int(s.rows.size()), 4);
        QCOMPARE(int(s.timelines.size()), 4);
        QCOMPARE(s.targetText, QStringLiteral("10.99.3.2"));

        const HopRow& first = s.rows[0];
        QCOMPARE(first.hop, 1);
        QCOMPARE(first.addressText, QStringLiteral("10.99.0.1"));
        QVERIFY(first.address && *first.address == Address("10.99.0.1"));
        QCOMPARE(first.sent, 30);
        QCOMPARE(first.lost, 0);
        QCOMPARE(first.lossPercent, 0.0);
        QCOMPARE(*first.bestMs, 1.0);
        // Best is 1.0 ms from the zero offset; worst is 1.2 ms from the largest offset.
        QCOMPARE(*first.worstMs, 1.2);
        QCOMPARE(*first.lastMs, 1.2);              // round 29: 29 % 3 == 2
        QVERIFY(qAbs(*first.meanMs - 1.1) < 1e-9); // 0, 0.1, 0.2 in turn
        // Jitter is the mean absolute step between successive round trips. The offsets 0, 0.1 and
        // 0.2 repeat, so of the 29 steps, 20 are 0.1 ms rises (two per cycle plus the last two)
        // and 9 are 0.2 ms drops back.
        QVERIFY(qAbs(*first.jitterMs - (0.1 * 20 + 0.2 * 9) / 29) < 1e-9);

        const HopRow& silent = s.rows[1];
        QVERIFY(silent.silent);
        QCOMPARE(silent.addressText, QStringLiteral("???"));
        QVERIFY(!silent.address);
        QCOMPARE(silent.sent, 30);
        QCOMPARE(silent.lost, 0);
        QCOMPARE(silent.lossPercent, 0.0);
        QVERIFY(!silent.meanMs && !silent.jitterMs);

        // 6 of 30 lost gives 20 %.
        const HopRow& lossy = s.rows[2];
        QCOMPARE(lossy.sent, 30);
        QCOMPARE(lossy.lost, 6);
        QCOMPARE(lossy.lossPercent, 20.0);
        QVERIFY(!lossy.silent);

        // One sample per request, lost ones without a round trip, oldest first.
        const HopTimeline& line = s.timelines[2];
        // Timelines use the same 1-based hop numbers as the rows.
        QCOMPARE(line.hop, 3);
        QCOMPARE(int(line.samples.size()), 30);
        // The offsets here place hop 3's request 20 ms into a round, so hop h sits (h − 1) × 10 ms
        // in; rounds are 1000 ms apart, which puts untilMs at the start of round 29.
        QCOMPARE(line.samples[0].atMs, kFirstRoundMs + 20);
        QVERIFY(line.samples[0].roundTripMs);
        // samples[4] is the fifth request, the first one lost.
        QVERIFY(!line.samples[4].roundTripMs);
        // fromMs and untilMs are the starts of the first and last rounds kept.
        QCOMPARE(s.fromMs, kFirstRoundMs);
        QCOMPARE(s.untilMs, kFirstRoundMs + 29 * 1000);
    }

    // Only the last hour counts: older rounds leave the figures.
    void lastHourOnly() {
        // A 10 000 ms window with rounds 1000 ms apart: the last round starts 29 000 ms after the
        // first, so rounds from 19 000 ms on stay, both ends included. That is rounds 19 to 29,
        // eleven in all.
        PathFigures figures(10'000);
        figures.Reset(QStringLiteral("ziel"));
        const PathScript script{kLab, {0, 0, 0, 0}};
        for (const PathRound& round : ScriptedRounds(script, 30))
            figures.AddRound(round);
        const PathSnapshot s = figures.Snapshot();
        QCOMPARE(s.rounds, 11);
        QCOMPARE(s.rows[3].sent, 11);
        QCOMPARE(s.fromMs, kFirstRoundMs + 19'000);
    }

    // A round whose request to the host's hop went unanswered reaches the host one hop further;
    // that hop is no hop of the route.
    void hostAnsweringBeyondItsHop() {
        // Every fourth round from round 0 (15 of 60), hop 4's request goes unanswered while a copy
        // of it at hop 5 reaches the host.
        PathFigures figures;
        figures.Reset(QStringLiteral("ziel"));
        const PathScript script{kLab, {0, 0, 0, 0}};
        for (int n = 0; n < 60; ++n) {
            PathRound round = ScriptedRound(script, n);
            if (n % 4 == 0) {
                round.hops[3].outcome = HopOutcome::NoAnswer;
                round.hops[3].from.reset();
                // Copying hop 4's probe keeps its other fields, so only the hop number, outcome
                // and address differ.
                HopProbe beyond = round.hops[3];
                beyond.hop = 5;
                beyond.outcome = HopOutcome::Reached;
                beyond.from = Address(kLab.last());
                round.hops.push_back(beyond);
            }
            figures.AddRound(round);
        }
        const PathSnapshot s = figures.Snapshot();
        // The hop-5 answers add no fifth row; they count as hop 4's 15 lost requests, a quarter,
        // which is enough for loss at the host.
        QCOMPARE(int(s.rows.size()), 4);
        QCOMPARE(s.rows[3].lost, 15);
        QCOMPARE(s.verdict, QStringLiteral("Verlust ab Hop 4 (10.99.3.2), er reicht bis zum Ziel: "
                                           "das Ziel selbst"));
    }

    // Hop 2's address round by round: a change is taken when new addresses answer eight times
    // in a row while the held one does not; addresses that take turns (load balanced per
    // request) are one hop with several addresses, no change.
    void routeChanges_data() {
        QTest::addColumn<QString>("hop2");
        QTest::addColumn<QStringList>("changes"); // "round:from>to"
        QTest::addColumn<int>("routes");
        QTest::addColumn<QString>("now"); // hop 2 in the current route
        QTest::newRow("steady") << "AAAAAA" << QStringList{} << 1 << "A";
        // The change is dated at round 8, where B first answers, not at round 15, where its eighth
        // answer makes it hold.
        QTest::newRow("change that holds")
            << "AAAAAAAABBBBBBBB" << QStringList{"8:A>B"} << 2 << "B";
        // With only seven B answers the change is not taken, and hop 2 stays A alone in the
        // current route.
        QTest::newRow("seven rounds are no change yet")
            << "AAAAAAAABBBBBBB" << QStringList{} << 1 << "A";
        // A held only three answers before B took over, so B's eight answers make no change; both
        // addresses are kept at hop 2.
        QTest::newRow("three answers prove no route")
            << "AAABBBBBBBB" << QStringList{} << 1 << "A / B";
        QTest::newRow("one-round flap") << "AAABAA" << QStringList{} << 1 << "A / B";
        QTest::newRow("alternating") << "ABABABAB" << QStringList{} << 1 << "A / B";
        QTest::newRow("taken at random per request")
            << "ABBABBBAABBBBBBBABAAB" << QStringList{} << 1 << "A / B";
        // Going back to A is a change of its own, giving three routes, the first and last both
        // naming A.
        QTest::newRow("there and back")
            << "AAAAAAAABBBBBBBBAAAAAAAA" << QStringList{"8:A>B", "16:B>A"} << 3 << "A";
        // The unanswered round 9 neither counts toward B's eight answers nor breaks them: B
        // answers at round 8 and at rounds 10 to 16, eight in all.
        QTest::newRow("a lost request between")
            << "AAAAAAAAB-BBBBBBB" << QStringList{"8:A>B"} << 2 << "B";
    }
    void routeChanges() {
        QFETCH(QString, hop2);
        QFETCH(QStringList, changes);
        QFETCH(int, routes);
        QFETCH(QString, now);
        const auto text = [](QChar c) {
            return c == u'A' ? QStringLiteral("10.99.1.2") : QStringLiteral("10.99.5.2");
        };
        PathFigures figures;
        figures.Reset(QStringLiteral("ziel"));
        const PathScript script{kLab, {0, 0, 0, 0}};
        for (int n = 0; n < hop2.size(); ++n) {
            PathRound round = ScriptedRound(script, n);
            if (hop2[n] == u'-') {
                round.hops[1].outcome = HopOutcome::NoAnswer;
                round.hops[1].from.reset();
            } else {
                round.hops[1].from = Address(text(hop2[n]));
            }
            figures.AddRound(round);
        }
        const PathSnapshot s = figures.Snapshot();
        QStringList seen;
        for (const RouteChange& c : s.changes) {
            QCOMPARE(c.hop, 2);
            // Hop 2's request goes out 10 ms into its round, so a change at round 8 has atMs =
            // kFirstRoundMs + 8010, and (8010 − 10) / 1000 gives 8.
            const int n = int((c.atMs - kFirstRoundMs - 10) / 1000);
            // Any address other than A's maps to B.
            seen << QStringLiteral("%1:%2>%3")
                        .arg(n)
                        .arg(QChar(c.fromAddress == text(u'A') ? u'A' : u'B'))
                        .arg(QChar(c.toAddress == text(u'A') ? u'A' : u'B'));
        }
        QCOMPARE(seen, changes);
        QCOMPARE(int(s.routes.size()), routes);
        // The current route is last and names hop 2's addresses that hold now.
        QString held = now;
        // "A / B" becomes both addresses joined by " / " in that order.
        held.replace(u'A', text(u'A')).replace(u'B', text(u'B'));
        QCOMPARE(s.routes.back().addresses,
                 (std::vector<QString>{"10.99.0.1", held, "10.99.2.2", "10.99.3.2"}));
        // The current route runs until the snapshot ends, and each route starts where the one
        // before it ended, with no gap.
        QCOMPARE(s.routes.back().untilMs, s.untilMs);
        for (size_t i = 1; i < s.routes.size(); ++i)
            QCOMPARE(s.routes[i].fromMs, s.routes[i - 1].untilMs);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathFigures)
#include "test_path_figures.moc"
