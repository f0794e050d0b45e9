// The payload letters: only capitals, the asked length, and the rounding to the nearest code
// that makes "A" and "Z" half as frequent as the letters between them.
#include "common/RandomText.h"

#include <QtTest>

class TestRandomText : public QObject {
    Q_OBJECT
private slots:
    void lengths_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("payload") << 64 << 64;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -5 << 0;
    }
    void lengths() {
        QFETCH(int, length);
        QFETCH(int, expected);
        RandomSource random;
        random.Seed(43200.5);
        const QString text = RandomText(random, length);
        QCOMPARE(int(text.size()), expected);
        for (const QChar c : text)
            QVERIFY2(c >= QLatin1Char('A') && c <= QLatin1Char('Z'), qPrintable(text));
    }

    void twoCallsDiffer() {
        RandomSource random;
        random.Seed(1.0);
        QVERIFY(RandomText(random, 64) != RandomText(random, 64));
    }

    void edgeLettersComeUpHalfAsOften() {
        RandomSource random;
        random.Seed(12345.25);
        std::array<int, 26> counts{};
        const int draws = 520000;
        const QString text = RandomText(random, draws);
        for (const QChar c : text)
            ++counts[size_t(c.unicode() - 'A')];
        // Expected shares: 1/50 for "A" and "Z", 1/25 for each other letter.
        const double inner = draws / 25.0;
        for (int i = 1; i < 25; ++i)
            QVERIFY2(qAbs(counts[size_t(i)] - inner) < inner * 0.05,
                     qPrintable(QString::number(i)));
        QVERIFY(qAbs(counts[0] - inner / 2) < inner * 0.05);
        QVERIFY(qAbs(counts[25] - inner / 2) < inner * 0.05);
    }

    void seedingFromTheSameTimeRepeatsTheSequence() {
        RandomSource a;
        RandomSource b;
        a.Seed(3600.125);
        b.Seed(3600.125);
        QCOMPARE(RandomText(a, 32), RandomText(b, 32));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestRandomText)
#include "test_random_text.moc"
