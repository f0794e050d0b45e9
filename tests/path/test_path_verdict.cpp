// The pieces under the path verdict: the bounds a count of lost requests carries, the test that
// tells a limiting hop, and the hold that keeps a stated verdict until the evidence clearly
// changes (and says when loss or an outage ended).
#include "path/LossBounds.h"
#include "path/VerdictHold.h"

#include <QDateTime>
#include <QtTest>

namespace {

VerdictCandidate Candidate(VerdictKind kind, int hop, bool certain = true, qint64 lastLossMs = 0) {
    VerdictCandidate c;
    c.kind = kind;
    c.hop = hop;
    c.certain = certain;
    c.lastLossMs = lastLossMs;
    c.text = QStringLiteral("%1/%2").arg(int(kind)).arg(hop);
    return c;
}

QString Clock(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

constexpr qint64 kT = 1'000'000'000'000;

} // namespace

class TestPathVerdict : public QObject {
    Q_OBJECT
private slots:
    void bounds_data() {
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("sent");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("nothing sent") << 0 << 0 << 0.0 << 1.0;
        QTest::newRow("2 of 20") << 2 << 20 << 0.0279 << 0.3010;
        QTest::newRow("none of 60") << 0 << 60 << 0.0 << 0.0602;
        QTest::newRow("all of 60") << 60 << 60 << 0.9398 << 1.0;
        QTest::newRow("30 of 120") << 30 << 120 << 0.1811 << 0.3344;
    }
    void bounds() {
        QFETCH(int, lost);
        QFETCH(int, sent);
        QFETCH(double, low);
        QFETCH(double, high);
        const LossBounds b = LossBoundsOf(lost, sent);
        QVERIFY2(qAbs(b.low - low) < 1e-4, qPrintable(QString::number(b.low)));
        QVERIFY2(qAbs(b.high - high) < 1e-4, qPrintable(QString::number(b.high)));
    }

    // A router at its answer limit (half lost) in front of a line that loses a quarter: clearly
    // more after a minute and a half at one request a second; equal shares never are.
    void clearlyMore_data() {
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("otherLost");
        QTest::addColumn<int>("otherSent");
        QTest::addColumn<bool>("more");
        QTest::newRow("half against a quarter, 90 s") << 45 << 90 << 68 << 270 << true;
        QTest::newRow("half against a quarter, 20 s") << 10 << 20 << 15 << 60 << false;
        QTest::newRow("equal shares") << 300 << 1000 << 900 << 3000 << false;
        QTest::newRow("less") << 10 << 100 << 30 << 100 << false;
        QTest::newRow("nothing behind") << 10 << 100 << 0 << 0 << false;
    }
    void clearlyMore() {
        QFETCH(int, lost);
        QFETCH(int, sent);
        QFETCH(int, otherLost);
        QFETCH(int, otherSent);
        QFETCH(bool, more);
        QCOMPARE(LosesClearlyMore(lost, sent, otherLost, otherSent), more);
    }

    // Candidates round by round ("L3": loss from hop 3, "C": clean, "U2": unreached, hop 2 the
    // last answering; lower case: not certain) and what is stated after each.
    void hold_data() {
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<QString>("stated"); // one letter (or '-': nothing yet) per round
        QTest::newRow("nothing certain") << "c c c"
                                         << "- - -";
        QTest::newRow("the first certain verdict at once") << "c C C"
                                                           << "- C C";
        QTest::newRow("uncertain keeps the stated") << "C l3 l3 l3 l3 l3 l3"
                                                    << "C C C C C C C";
        QTest::newRow("a change holds five rounds") << "C L3 L3 L3 L3 L3 L3"
                                                    << "C C C C C L L";
        QTest::newRow("an interrupted change starts again") << "C L3 L3 L3 C L3 L3 L3 L3 L3"
                                                            << "C C C C C C C C C L";
        QTest::newRow("the host stops answering at once") << "C U2 U2"
                                                          << "C U U";
        QTest::newRow("and answers again at once") << "U2 B C"
                                                   << "U B B";
    }
    void hold() {
        QFETCH(QString, candidates);
        QFETCH(QString, stated);
        VerdictHold hold;
        const QStringList given = candidates.split(u' ');
        const QStringList wanted = stated.split(u' ');
        QCOMPARE(given.size(), wanted.size());
        for (int i = 0; i < given.size(); ++i) {
            const QString& g = given[i];
            const QChar letter = g[0].toUpper();
            const VerdictKind kind = letter == u'L'   ? VerdictKind::LossFrom
                                     : letter == u'U' ? VerdictKind::Unreached
                                     : letter == u'B' ? VerdictKind::Back
                                                      : VerdictKind::Clean;
            hold.Offer(Candidate(kind, g.size() > 1 ? g.mid(1).toInt() : 0, g[0].isUpper()),
                       kT + i * 1000);
            const QChar want = wanted[i][0];
            if (want == u'-') {
                QVERIFY(!hold.Stated());
                QCOMPARE(hold.Text(), QStringLiteral("Noch kein Urteil: zu wenige Antworten"));
                continue;
            }
            QVERIFY(hold.Stated());
            const QChar got = hold.Stated()->kind == VerdictKind::LossFrom    ? u'L'
                              : hold.Stated()->kind == VerdictKind::Unreached ? u'U'
                              : hold.Stated()->kind == VerdictKind::Back      ? u'B'
                                                                              : u'C';
            QVERIFY2(got == want, qPrintable(QStringLiteral("round %1: %2").arg(i).arg(got)));
        }
    }

    // After loss the clean verdict says when the host lost its last request; after an outage
    // when it answered again.
    void saysWhenItEnded() {
        VerdictHold hold;
        hold.Offer(Candidate(VerdictKind::LossFrom, 3, true, kT), kT);
        hold.Offer(Candidate(VerdictKind::LossFrom, 3, true, kT + 7000), kT + 8000);
        for (int i = 0; i < VerdictHold::kRoundsToChange; ++i)
            hold.Offer(Candidate(VerdictKind::Clean, 0, true, kT + 7000), kT + 9000 + i * 1000);
        QCOMPARE(hold.Text(), QStringLiteral("%1/0; der Verlust endete um %2")
                                  .arg(int(VerdictKind::Clean))
                                  .arg(Clock(kT + 7000)));

        hold.Offer(Candidate(VerdictKind::Unreached, 2), kT + 20'000);
        QCOMPARE(hold.Text(), QStringLiteral("%1/2").arg(int(VerdictKind::Unreached)));
        QCOMPARE(hold.BackSinceMs(), 0);
        hold.Offer(Candidate(VerdictKind::Back, 0), kT + 30'000);
        QCOMPARE(hold.BackSinceMs(), kT + 30'000);
        for (int i = 0; i < VerdictHold::kRoundsToChange; ++i)
            hold.Offer(Candidate(VerdictKind::Clean, 0), kT + 60'000 + i * 1000);
        QCOMPARE(hold.Text(), QStringLiteral("%1/0; der Ausfall endete um %2")
                                  .arg(int(VerdictKind::Clean))
                                  .arg(Clock(kT + 30'000)));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathVerdict)
#include "test_path_verdict.moc"
