// The figures of a set of measurements against hand-computed tables, and the day's set: its
// query over a span of seconds and its size for a day at one second.
#include "history/DaySampleSet.h"

#include <QTest>

// Lets RoundTripFigures serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(RoundTripFigures)

namespace {

// "ms" or "x" (no reply) per measurement.
DaySampleSet SetOf(const QString& values) {
    // Each blank-separated token is one one-second sample at the next second from 0. An empty
    // string gives an empty set because empty parts are skipped.
    DaySampleSet set(QDate(2001, 3, 5));
    quint32 second = 0;
    for (const QString& v : values.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.Add(DaySample::FromMeasurement(qint32(second++), 1,
                                           v == QLatin1String("x") ? -1 : v.toInt()));
    return set;
}

// Arguments follow the field order; loss is a percentage, and median and mean may be fractional.
RoundTripFigures Figures(qint64 n, qint64 failures, double loss, qint32 least, double median,
                         double mean, qint32 largest) {
    RoundTripFigures f;
    f.measurements = n;
    f.failures = failures;
    f.lossPercent = loss;
    f.leastMs = least;
    f.medianMs = median;
    f.meanMs = mean;
    f.largestMs = largest;
    return f;
}

} // namespace

class TestRoundTripFigures : public QObject {
    Q_OBJECT
private slots:
    void DayFigures_data();
    void DayFigures();
    void MeasurementsAsTheLogKeepsThem_data();
    void MeasurementsAsTheLogKeepsThem();
    void SpanQuery_data();
    void SpanQuery();
    void SpanQueryOutOfOrder();
    void TalliesAddUp();
    void FullDayStaysBelowOneMegabyte();
};

// 40 10 25 20 sorts to 10 20 25 40: median (20 + 25) / 2 = 22.5, mean 95 / 4 = 23.75. x 10 x 30
// loses 2 of 4 (50 %), and its times come from 10 and 30 only. 0 0 1 1 2 2 3 x has seven replies
// summing to 9, so the mean is 9 / 7 and the median is the fourth value, 1.
void TestRoundTripFigures::DayFigures_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<RoundTripFigures>("expected");
    QTest::newRow("nothing") << "" << Figures(0, 0, 0, 0, 0, 0, 0);
    QTest::newRow("one reply") << "7" << Figures(1, 0, 0, 7, 7, 7, 7);
    QTest::newRow("odd count") << "30 10 20" << Figures(3, 0, 0, 10, 20, 20, 30);
    QTest::newRow("even count: median between the middle two")
        << "40 10 25 20" << Figures(4, 0, 0, 10, 22.5, 23.75, 40);
    QTest::newRow("failures count as loss, not as times")
        << "x 10 x 30" << Figures(4, 2, 50, 10, 20, 20, 30);
    QTest::newRow("all failures: no times") << "x x x" << Figures(3, 3, 100, 0, 0, 0, 0);
    QTest::newRow("one in eight lost")
        << "0 0 1 1 2 2 3 x" << Figures(8, 1, 12.5, 0, 1, 9 / 7.0, 3);
    QTest::newRow("repeated values") << "5 5 5 5 9" << Figures(5, 0, 0, 5, 5, 5.8, 9);
    QTest::newRow("extremes of the scale") << "0 999" << Figures(2, 0, 0, 0, 499.5, 499.5, 999);
}

void TestRoundTripFigures::DayFigures() {
    QFETCH(QString, values);
    QFETCH(RoundTripFigures, expected);
    const RoundTripFigures f = SetOf(values).DayFigures();
    QCOMPARE(f.measurements, expected.measurements);
    QCOMPARE(f.failures, expected.failures);
    QCOMPARE(f.Replies(), expected.measurements - expected.failures);
    QCOMPARE(f.lossPercent, expected.lossPercent);
    // With no reply the time fields carry no meaning, so only counts and loss are compared then.
    if (f.Replies() > 0) {
        QCOMPARE(f.leastMs, expected.leastMs);
        QCOMPARE(f.medianMs, expected.medianMs);
        QCOMPARE(f.meanMs, expected.meanMs);
        QCOMPARE(f.largestMs, expected.largestMs);
    }
}

// What the chart receives becomes what the log holds: -1 and anything at the top or above is
// no reply (the log writes both as 1000).
void TestRoundTripFigures::MeasurementsAsTheLogKeepsThem_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("logged");
    QTest::newRow("failure") << -1 << 1000;
    QTest::newRow("0 ms") << 0 << 0;
    QTest::newRow("999 ms") << 999 << 999;
    QTest::newRow("top") << 1000 << 1000;
    QTest::newRow("above the top") << 1200 << 1000;
}

void TestRoundTripFigures::MeasurementsAsTheLogKeepsThem() {
    QFETCH(int, ms);
    QFETCH(int, logged);
    // Noon with a 60 s interval: the second and the interval pass through unchanged whatever the
    // time.
    const DaySample s = DaySample::FromMeasurement(43200, 60, ms);
    QCOMPARE(int(s.loggedMs), logged);
    QCOMPARE(s.Failed(), logged == 1000);
    QCOMPARE(s.secondsOfDay, 43200u);
    QCOMPARE(int(s.intervalSeconds), 60);
}

// Bars at 100 (60 s, 10 ms), 200 (1 s, 20 ms), 1000 (1800 s, failure), 5000 (1 s, 50 ms).
void TestRoundTripFigures::SpanQuery_data() {
    // A sample covers its second through second + interval - 1 (100 to 159, 1000 to 2799). A span,
    // inclusive at both ends, counts each sample it touches once: 0 to 100 catches the first bar
    // by its first second, and 2700 to 2710 catches the failed bar from its middle.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("measurements");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("largest");
    QTest::newRow("before everything") << 0 << 99 << 0 << 0 << 0;
    QTest::newRow("the first bar's first second") << 0 << 100 << 1 << 0 << 10;
    QTest::newRow("inside the first bar") << 130 << 140 << 1 << 0 << 10;
    QTest::newRow("its last second") << 159 << 159 << 1 << 0 << 10;
    QTest::newRow("just after it") << 160 << 199 << 0 << 0 << 0;
    QTest::newRow("both short ones") << 150 << 200 << 2 << 0 << 20;
    QTest::newRow("a long bar reaches far") << 2700 << 2710 << 1 << 1 << 0;
    QTest::newRow("the long bar ends") << 2800 << 4999 << 0 << 0 << 0;
    QTest::newRow("long bar and the last") << 2799 << 5000 << 2 << 1 << 50;
    QTest::newRow("whole day") << 0 << 86399 << 4 << 1 << 50;
}

void TestRoundTripFigures::SpanQuery() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, measurements);
    QFETCH(int, failures);
    QFETCH(int, largest);
    DaySampleSet set;
    set.Add(DaySample::FromMeasurement(100, 60, 10));
    set.Add(DaySample::FromMeasurement(200, 1, 20));
    set.Add(DaySample::FromMeasurement(1000, 1800, -1));
    set.Add(DaySample::FromMeasurement(5000, 1, 50));
    const RoundTripFigures f = set.FiguresOver(first, last);
    QCOMPARE(f.measurements, qint64(measurements));
    QCOMPARE(f.failures, qint64(failures));
    // A span holding only the failed bar has no reply, so its largest time is not checked.
    if (f.Replies() > 0)
        QCOMPARE(f.largestMs, largest);
}

// A clock set back writes earlier seconds after later ones: the query still finds them.
void TestRoundTripFigures::SpanQueryOutOfOrder() {
    DaySampleSet set;
    set.Add(DaySample::FromMeasurement(5000, 1, 50));
    set.Add(DaySample::FromMeasurement(100, 60, 10));
    set.Add(DaySample::FromMeasurement(5001, 1, 70));
    // 120 to 130 lies within the bar added after the one at 5000, and the query still finds it.
    QCOMPARE(set.FiguresOver(120, 130).measurements, qint64(1));
    QCOMPARE(set.FiguresOver(5000, 5001).largestMs, 70);
    QCOMPARE(set.FiguresOver(0, 86399).measurements, qint64(3));
}

// Tallies of the two halves, 1 2 3 x and 4 5 6 x, merged must equal the whole day with the median
// included. The replies 1 to 6 give (3 + 4) / 2 = 3.5, a value neither half alone yields.
void TestRoundTripFigures::TalliesAddUp() {
    const DaySampleSet set = SetOf("1 2 3 x 4 5 6 x");
    RoundTripTally whole = set.TallyOver(0, 3);
    whole.Add(set.TallyOver(4, 7));
    const RoundTripFigures a = whole.Figures(), b = set.DayFigures();
    QCOMPARE(a.measurements, b.measurements);
    QCOMPARE(a.failures, b.failures);
    QCOMPARE(a.medianMs, b.medianMs);
    QCOMPARE(a.meanMs, b.meanMs);
    QCOMPARE(a.medianMs, 3.5);
}

// Added one by one as measurements come, a day at one second stays below 1 MB.
void TestRoundTripFigures::FullDayStaysBelowOneMegabyte() {
    DaySampleSet set;
    for (qint32 s = 0; s < kDaySeconds; ++s)
        set.Add(DaySample::FromMeasurement(s, 1, s % 100));
    // One entry per sample, none merged. Staying below 1,000,000 bytes means under about 11.6
    // bytes per sample, and the failure message prints the size found.
    QCOMPARE(set.Size(), kDaySeconds);
    QVERIFY2(set.MemoryBytes() < 1'000'000, qPrintable(QString::number(set.MemoryBytes())));
    // Each value 0 to 99 occurs 864 times, so the 43200th and 43201st sorted values are 49 and 50,
    // giving 49.5.
    QCOMPARE(set.DayFigures().medianMs, 49.5);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestRoundTripFigures)
#include "test_round_trip_figures.moc"
