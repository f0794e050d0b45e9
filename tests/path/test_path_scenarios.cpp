// The path verdict over a table of lab scenarios whose truth is known: the lab's rounds (seeded
// random loss, limiting routers, breaks, outages, route changes, load balancing) go through the
// same figures and verdict as live rounds. Each row names the verdict that must stand from a
// given round on and never change after it; before the counts carry a verdict none is given.
#include "LabRounds.h"
#include "path/PathFigures.h"

#include <QtTest>

namespace {

// Addresses of the lab's four hops; hop2b and hop3b are the second routers that the route-change
// and load-balancing scenarios put at hops 2 and 3.
struct LabAddresses {
    QString hop1, hop2, hop2b, hop3, hop3b, host;
};

// The IPv4 and IPv6 sets share one layout, so each scenario runs unchanged in both families.
const LabAddresses kV4{"10.99.1.1", "10.99.2.2", "10.99.5.2",
                       "10.99.3.2", "10.99.6.2", "10.99.4.2"};
const LabAddresses kV6{"fd00:99:1::1", "fd00:99:2::2", "fd00:99:5::2",
                       "fd00:99:3::2", "fd00:99:6::2", "fd00:99:4::2"};

// The fault-free state: four hops, each with its single address, the fourth being the host.
LabState CleanPath(const LabAddresses& a) {
    LabState s;
    s.hops = {{{a.hop1}}, {{a.hop2}}, {{a.hop3}}, {{a.host}}};
    return s;
}

// The scenario by name: the states the lab goes through.
LabScript Scenario(const QString& name, const LabAddresses& a) {
    // fault starts as the clean state, and each branch changes only what its scenario needs;
    // faultFrom 0 puts the fault at round 0, healAt -1 means no healing, and limitStays keeps hop
    // 1's limit after healing.
    LabScript script;
    const LabState clean = CleanPath(a);
    LabState fault = clean;
    int faultFrom = 0;
    int healAt = -1;
    bool limitStays = false;
    if (name == "clean") {
    } else if (name == "silent middle hop") {
        fault.hops[1].silent = true;
    } else if (name == "own router limiting") {
        fault.hops[0].limitPerMinute = 30;
    } else if (name == "own router limiting, heavy provider loss") {
        // Half lost at hop 1 by its limit, 45 % from hop 2 on: only its direct echoes tell.
        fault.hops[0].limitPerMinute = 30;
        fault.hops[1].linkLoss = 0.45;
    } else if (name == "own router limiting also its echoes, provider loss") {
        fault.hops[0].limitPerMinute = 30;
        fault.hops[0].echoLimitPerMinute = 2;
        fault.hops[1].linkLoss = 0.27;
    } else if (name.endsWith(QLatin1String("provider loss"))) {
        fault.hops[0].limitPerMinute = 30;
        fault.hops[1].linkLoss = 0.27;
        limitStays = true;
    } else if (name.endsWith(QLatin1String("middle hop loss"))) {
        fault.hops[2].linkLoss = 0.2;
    } else if (name.endsWith(QLatin1String("host loss"))) {
        fault.hops[3].linkLoss = 0.15;
    } else if (name == "limiting hop inside the loss") {
        fault.hops[1].linkLoss = 0.2;
        fault.hops[2].limitPerMinute = 20;
    } else if (name.endsWith(QLatin1String("break behind hop 2"))) {
        fault.hops[2].linkLoss = 1.0;
        faultFrom = 120;
    } else if (name.endsWith(QLatin1String("host outage"))) {
        fault.hostDown = true;
        faultFrom = 120;
    } else if (name == "loss begins mid-run") {
        fault.hops[1].linkLoss = 0.25;
        faultFrom = 300;
    } else if (name == "route change") {
        fault.hops[1].addresses = {a.hop2b};
        fault.hops[2].addresses = {a.hop3b};
        faultFrom = 200;
    } else if (name == "load balancing per request") {
        fault.hops[1].addresses = {a.hop2, a.hop2b};
    } else if (name == "loss from a load-balanced hop") {
        fault.hops[1].addresses = {a.hop2, a.hop2b};
        fault.hops[1].linkLoss = 0.2;
    } else {
        // An unknown name aborts the run, so a row with a mistyped name cannot pass.
        qFatal("unknown scenario");
    }
    // Every "healed" scenario goes back to the clean state at round 300.
    if (name.startsWith(QLatin1String("healed")))
        healAt = 300;
    // Phases are (first round, state); a clean phase from round 0 is needed only when the fault
    // starts later. For example, "healed break behind hop 2" gives clean at 0, the fault at 120
    // and clean again at 300.
    if (faultFrom > 0)
        script.phases.push_back({0, clean});
    script.phases.push_back({faultFrom, fault});
    if (healAt >= 0) {
        LabState healed = clean;
        if (limitStays)
            healed.hops[0].limitPerMinute = 30;
        script.phases.push_back({healAt, healed});
    }
    return script;
}

// Whether the verdict is the one wanted: an exact sentence, or its start when it ends in "…".
bool Matches(const QString& verdict, const QString& want) {
    // Verdicts after healing end with a time of day that differs per run, so those rows compare
    // only the text before it.
    if (want.endsWith(u'…'))
        return verdict.startsWith(want.chopped(1));
    return verdict == want;
}

} // namespace

class TestPathScenarios : public QObject {
    Q_OBJECT
private slots:
    void verdictStands_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<int>("settledBy"); // the round from which the verdict must stand
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("routes"); // the routes known at the end
        const QString clean = QStringLiteral("Kein Verlust auf der Strecke bis zum Ziel (4 Hops)");
        for (const bool v6 : {false, true}) {
            const LabAddresses& a = v6 ? kV6 : kV4;
            // Names each row "<scenario> IPv4" or "<scenario> IPv6" and fills the first two
            // columns; the caller appends settledBy, verdict and routes in column order.
            const auto row = [v6](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", name, v6 ? "IPv6" : "IPv4")
                       << QString::fromLatin1(name) << v6;
            };
            row("clean") << 60 << clean << 1;
            row("silent middle hop") << 60 << clean << 1;
            row("own router limiting")
                << 90
                << "Hop 1 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht betroffen"
                << 1;
            row("own router limiting, provider loss")
                << 150
                << QStringLiteral(
                       "Verlust ab Hop 2 (%1), er reicht bis zum Ziel: die Strecke hinter "
                       "Ihrem Router")
                       .arg(a.hop2)
                << 1;
            // The heavy 45 % loss needs 240 rounds to settle, against 150 for the lighter 27 %.
            row("own router limiting, heavy provider loss")
                << 240
                << QStringLiteral("Verlust ab Hop 2 (%1), er reicht bis zum Ziel: die Strecke "
                                  "hinter Ihrem Router")
                       .arg(a.hop2)
                << 1;
            // When hop 1 also limits its direct echoes, the verdict keeps hop 2 as the start but
            // adds that loss at hop 1 cannot be ruled out.
            row("own router limiting also its echoes, provider loss")
                << 240
                << QStringLiteral("Verlust ab Hop 2 (%1), er reicht bis zum Ziel: die Strecke "
                                  "hinter Ihrem Router. Hop 1 beantwortet auch direkte Anfragen "
                                  "nur zum Teil: ob der Verlust schon dort beginnt, lässt sich "
                                  "nicht sagen")
                       .arg(a.hop2)
                << 1;
            row("middle hop loss")
                << 90
                << QStringLiteral(
                       "Verlust ab Hop 3 (%1), er reicht bis zum Ziel: die Strecke hinter "
                       "Ihrem Router")
                       .arg(a.hop3)
                << 1;
            row("host loss")
                << 90
                << QStringLiteral("Verlust ab Hop 4 (%1), er reicht bis zum Ziel: das Ziel selbst")
                       .arg(a.host)
                << 1;
            row("limiting hop inside the loss")
                << 120
                << QStringLiteral(
                       "Verlust ab Hop 2 (%1), er reicht bis zum Ziel: die Strecke hinter "
                       "Ihrem Router")
                       .arg(a.hop2)
                << 1;
            // The break and the outage start at round 120, and their verdict must stand 15 rounds
            // later.
            row("break behind hop 2")
                << 135
                << QStringLiteral("Das Ziel antwortet nicht; die Strecke endet nach Hop 2 (%1)")
                       .arg(a.hop2)
                << 1;
            row("host outage") << 135
                               << QStringLiteral(
                                      "Das Ziel antwortet nicht; die Strecke endet nach Hop 3 (%1)")
                                      .arg(a.hop3)
                               << 1;
            row("loss begins mid-run")
                << 300 + 90
                << QStringLiteral(
                       "Verlust ab Hop 2 (%1), er reicht bis zum Ziel: die Strecke hinter "
                       "Ihrem Router")
                       .arg(a.hop2)
                << 1;
            row("route change") << 60 << clean << 2;
            row("load balancing per request") << 60 << clean << 1;
            // A load-balanced hop is named by both its addresses joined with " / ".
            row("loss from a load-balanced hop")
                << 120
                << QStringLiteral("Verlust ab Hop 2 (%1 / %2), er reicht bis zum Ziel: die Strecke "
                                  "hinter Ihrem Router")
                       .arg(a.hop2, a.hop2b)
                << 1;
            // Because hop 1's limit stays after healing, the healed verdict names it as limiting,
            // followed by when the loss ended.
            row("healed own router limiting, provider loss")
                << 300 + 150
                << "Hop 1 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht betroffen; "
                   "der "
                   "Verlust endete um …"
                << 1;
            row("healed middle hop loss") << 300 + 150 << clean + "; der Verlust endete um …" << 1;
            row("healed host loss") << 300 + 150 << clean + "; der Verlust endete um …" << 1;
            // Healed outages must settle 60 rounds after healing, healed loss 150.
            row("healed break behind hop 2")
                << 300 + 60 << clean + "; der Ausfall endete um …" << 1;
            row("healed host outage") << 300 + 60 << clean + "; der Ausfall endete um …" << 1;
        }
    }
    void verdictStands() {
        QFETCH(QString, scenario);
        QFETCH(bool, ipv6);
        QFETCH(int, settledBy);
        QFETCH(QString, verdict);
        QFETCH(int, routes);
        const LabScript script = Scenario(scenario, ipv6 ? kV6 : kV4);
        // Five seeds give five runs of random loss, and the verdict must hold in each.
        for (quint32 seed = 1; seed <= 5; ++seed) {
            LabScript seeded = script;
            seeded.seed = seed;
            LabRounds lab(seeded);
            PathFigures figures;
            figures.Reset(QStringLiteral("ziel"));
            // A fresh PathFigures per seed, with a snapshot after every round, so a verdict that
            // flips even once after settledBy fails.
            for (int n = 0; n < seeded.rounds; ++n) {
                figures.AddRound(lab.Next());
                const PathSnapshot s = figures.Snapshot(false);
                // Nothing is said before the counts carry it.
                if (n < 19)
                    QCOMPARE(s.verdict, QStringLiteral("Noch kein Urteil: zu wenige Antworten"));
                if (n >= settledBy && !Matches(s.verdict, verdict))
                    QFAIL(qPrintable(
                        QStringLiteral("seed %1, round %2: %3").arg(seed).arg(n).arg(s.verdict)));
                // One row per hop up to the host, also while it does not answer.
                if (n >= 10)
                    QCOMPARE(int(s.rows.size()), 4);
            }
            // The run must go on at least 60 rounds past settledBy, so that a verdict that holds
            // only briefly is not accepted.
            QVERIFY(seeded.rounds > settledBy + 60);
            // A route change is one lasting change (hops 2 and 3 at once); routers taking turns at
            // one hop are no change.
            const PathSnapshot s = figures.Snapshot(false);
            QCOMPARE(int(s.routes.size()), routes);
            // A route change counts one change at each of hops 2 and 3, hence two; scenarios with
            // a single route must show none.
            QCOMPARE(int(s.changes.size()), routes == 1 ? 0 : 2);
            // Every route, old or current, lists the addresses of all four hops.
            for (const KnownRoute& route : s.routes)
                QCOMPARE(int(route.addresses.size()), 4);
        }
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathScenarios)
#include "test_path_scenarios.moc"
