// The figures beside loss: availability, p95 and jitter of a day and of a range against hand
// computation, and the CSV export's quality columns.
#include "history/HourFiguresCsv.h"
#include "quality/QualityCsv.h"
#include "quality/RangeQuality.h"

#include <QTest>

namespace {

// "10 20 x @100 30": one measurement a second; "x" no reply, "@s" moves the next one to second s.
DaySampleSet DayOf(const QString& values, QDate day = QDate(2026, 3, 1)) {
    DaySampleSet set(day);
    qint32 second = 0;
    for (const QString& v : values.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (v.startsWith(QLatin1Char('@'))) {
            second = v.mid(1).toInt();
            continue;
        }
        set.Add(DaySample::FromMeasurement(second++, 1, v == QLatin1String("x") ? -1 : v.toInt()));
    }
    return set;
}

QString Replies(int from, int to) {
    QStringList values;
    for (int ms = from; ms <= to; ++ms)
        values << QString::number(ms);
    return values.join(QLatin1Char(' '));
}

} // namespace

class TestDayQuality : public QObject {
    Q_OBJECT
private slots:
    void DayFigures_data();
    void DayFigures();
    void RangeFigures();
    void CsvGainsQualityColumns();
};

void TestDayQuality::DayFigures_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<double>("availability");
    QTest::addColumn<int>("p95");
    QTest::addColumn<qint64>("pairs");
    QTest::addColumn<double>("jitter");

    QTest::newRow("steady steps") << "10 20 30 40" << 100.0 << 40 << qint64(3) << 10.0;
    // 20 replies: the 95th per cent is the 19th (0.95 * 20 in doubles is above 19).
    QTest::newRow("twenty replies: p95 is the 19th")
        << Replies(1, 20) << 100.0 << 19 << qint64(19) << 1.0;
    QTest::newRow("a hundred replies: p95 is the 95th")
        << Replies(101, 200) << 100.0 << 195 << qint64(99) << 1.0;
    QTest::newRow("failures break the pairs") << "10 14 x 20 26" << 80.0 << 26 << qint64(2) << 5.0;
    QTest::newRow("every other lost: no successive replies")
        << "x 10 x 30" << 50.0 << 30 << qint64(0) << 0.0;
    QTest::newRow("differences up and down count alike")
        << "50 10 50 10" << 100.0 << 50 << qint64(3) << 40.0;
    QTest::newRow("no pair over a gap in the log")
        << "10 20 @100 50 40" << 100.0 << 50 << qint64(2) << 10.0;
    QTest::newRow("no reply at all") << "x x x" << 0.0 << 0 << qint64(0) << 0.0;
    QTest::newRow("nothing measured") << "" << 0.0 << 0 << qint64(0) << 0.0;
}

void TestDayQuality::DayFigures() {
    QFETCH(QString, values);
    QFETCH(double, availability);
    QFETCH(int, p95);
    QFETCH(qint64, pairs);
    QFETCH(double, jitter);
    const DayQuality day = SummariseDay(DayOf(values));
    QCOMPARE(day.AvailabilityPercent(), availability);
    QCOMPARE(day.P95Ms(), p95);
    QCOMPARE(day.jitter.pairs, pairs);
    QCOMPARE(day.jitter.JitterMs(), jitter);
    // Availability and loss are two sides of the same count.
    if (day.tally.Measurements() > 0)
        QCOMPARE(day.AvailabilityPercent() + day.Figures().lossPercent, 100.0);
}

void TestDayQuality::RangeFigures() {
    // Day 1 ends with replies at 23:59:58 and :59, day 2 begins with one at 00:00:00: the pair
    // over midnight counts, the p95 is over both days' replies together.
    const QDate first(2026, 3, 1);
    DaySampleSet one(first);
    for (int ms = 1; ms <= 18; ++ms)
        one.Add(DaySample::FromMeasurement(kDaySeconds - 19 + ms, 1, ms));
    one.Add(DaySample::FromMeasurement(kDaySeconds - 1, 1, -1));
    const DaySampleSet two = DayOf(QStringLiteral("30 x 40"), first.addDays(1));
    const RangeQuality range =
        CombineDays(first, first.addDays(2), {SummariseDay(two), SummariseDay(one)});
    QCOMPARE(range.days.size(), size_t(2));
    QCOMPARE(range.Figures().measurements, qint64(22));
    QCOMPARE(range.Figures().failures, qint64(2));
    QCOMPARE(range.AvailabilityPercent(), 100.0 * 20 / 22);
    // Replies 1..18, 30, 40: the 19th of 20 is 30.
    QCOMPARE(range.P95Ms(), 30);
    // 17 pairs of 1 ms on day 1; 23:59:59 failed, so no pair over midnight; none on day 2.
    QCOMPARE(range.jitter.pairs, qint64(17));
    QCOMPARE(range.jitter.JitterMs(), 1.0);
    QCOMPARE(range.WorstDays(4), (std::vector<QDate>{first.addDays(1), first}));
}

void TestDayQuality::CsvGainsQualityColumns() {
    // Hour 0: 10 ms, 14 ms, a failure, 20 ms; hour 1: nothing; hour 2: one failure.
    const DaySampleSet day = DayOf(QStringLiteral("10 14 x 20 @7200 x"));
    const RangeQuality range = CombineDays(day.Day(), day.Day(), {SummariseDay(day)});
    const QList<QByteArray> lines =
        AddQualityColumns(HourFiguresCsv({HourFiguresOf(day)}), range).split('\n');
    QCOMPARE(lines[0], QByteArray("Datum,Stunde,Messungen,Fehlschl\xC3\xA4ge,Verlust %,Min,Median,"
                                  "Mittelwert,Max,Verf\xC3\xBCgbarkeit %,P95,Jitter,Ausfall s,"
                                  "Schlecht s"));
    QCOMPARE(lines[1], QByteArray("2026-03-01,0,4,1,25.0,10,14.0,14.7,20,75.00,20,4.0,0,0"));
    QCOMPARE(lines[2], QByteArray("2026-03-01,1,0,0,,,,,,,,,,"));
    QCOMPARE(lines[3], QByteArray("2026-03-01,2,1,1,100.0,,,,,0.00,,,0,0"));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDayQuality)
#include "test_day_quality.moc"
