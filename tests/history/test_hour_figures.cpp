// The per-hour figures of a day read from a real log file (hand-computed tables, damaged rows
// skipped), and the CSV export's exact bytes under every locale.
#include "FileBytes.h"
#include "LogRows.h"
#include "TempFolder.h"
#include "history/DayLogReader.h"
#include "history/HourFigures.h"
#include "history/HourFiguresCsv.h"

#include <QLocale>
#include <QTest>

namespace {

const QDate kDay(2026, 12, 1);
// A line of bytes that are no text, a NUL first.
const char kBinaryGarbageBytes[] = "\x00\xff\xfe,1,x1,1\r\n";
// The length is given because the bytes start with a NUL, which would end the array at once if
// built from a plain char pointer; minus 1 drops the literal's closing NUL.
const QByteArray kBinaryGarbage(kBinaryGarbageBytes, sizeof kBinaryGarbageBytes - 1);

// "hour=measurements/failures/loss/least/median/mean/largest" for each hour that has
// measurements; "-" for the round trips of an hour without a reply.
QString Table(const DayHourFigures& figures) {
    QStringList parts;
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        const RoundTripFigures& f = figures.hours[size_t(hour)];
        if (f.measurements == 0)
            continue;
        // Loss is written with two decimals, so one failure in three measurements shows as 33.33.
        QString part = QStringLiteral("%1=%2/%3/%4/")
                           .arg(hour)
                           .arg(f.measurements)
                           .arg(f.failures)
                           .arg(f.lossPercent, 0, 'f', 2);
        if (f.Replies() == 0)
            part += QLatin1Char('-');
        else
            part += QStringLiteral("%1/%2/%3/%4")
                        .arg(f.leastMs)
                        .arg(f.medianMs, 0, 'f', 1)
                        .arg(f.meanMs, 0, 'f', 2)
                        .arg(f.largestMs);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Builds a day's samples straight from "a/b/c" triples, with no file or reader involved; each part
// needs three slash-separated integers, passed in order to FromMeasurement.
DaySampleSet Samples(QDate day, const QString& compact) {
    DaySampleSet set(day);
    for (const QString& part : compact.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char('/'));
        set.Add(DaySample::FromMeasurement(f[0].toInt(), f[1].toInt(), f[2].toInt()));
    }
    return set;
}

} // namespace

class TestHourFigures : public QObject {
    Q_OBJECT
private slots:
    void HoursOfAFile_data();
    void HoursOfAFile();
    void CsvBytes();
    void CsvEndsAtTheCurrentHour_data();
    void CsvEndsAtTheCurrentHour();
    void CsvOfNoDays();
};

void TestHourFigures::HoursOfAFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("table");

    // Hour 3 has 5, 1000 and 7: three measurements, one failure, loss 33.33, and the replies 5 and
    // 7 give least 5, median 6.0, mean 6.00, largest 7; second 86399 falls in hour 23.
    QTest::newRow("gaps between hours")
        << kLogHeader + LogRows("0/60/10 60/60/20 10800/60/5 10860/60/1000 10920/60/7 86399/1/999")
        << "0=2/0/0.00/10/15.0/15.00/20 3=3/1/33.33/5/6.0/6.00/7 "
           "23=1/0/0.00/999/999.0/999.00/999";
    QTest::newRow("only failures")
        << kLogHeader + LogRows("18000/60/1000 18060/60/1000 18120/60/1000") << "5=3/3/100.00/-";
    // A measurement counts in the hour it starts in, however long its interval runs.
    QTest::newRow("hour edges") << kLogHeader + LogRows("3599/60/4 3600/60/8 7199/3600/12 7200/1/0")
                                << "0=1/0/0.00/4/4.0/4.00/4 1=2/0/0.00/8/10.0/10.00/12 "
                                   "2=1/0/0.00/0/0.0/0.00/0";
    // Replies 1, 2 and 9 give median 2.0 but mean 4.00, and the failed row counts only in
    // measurements and loss.
    QTest::newRow("median and mean apart")
        << kLogHeader + LogRows("36000/60/1 36060/60/2 36120/60/9 36180/60/1000")
        << "10=4/1/25.00/1/2.0/4.00/9";
    // Rows out of order still land in the hour of their own second, so 3600 goes to hour 1
    // although it follows 7200.
    QTest::newRow("clock set back") << kLogHeader + LogRows("7200/60/50 3600/60/40 7260/60/1000")
                                    << "1=1/0/0.00/40/40.0/40.00/40 2=2/1/50.00/50/50.0/50.00/50";
    // Of all these rows only 0/60/10 and 180/60/30 count, giving hour 0 two replies with median
    // (10+30)/2 = 20.0; the rest (text, a short row, 1001 ms, second 86400, a second header, the
    // binary line, the unended row) are skipped.
    QTest::newRow("damaged file") << kLogHeader + LogRows("0/60/10") +
                                         "garbage\r\n12:00:00,60,60\r\n" + LogRow(120, 60, 1001) +
                                         LogRow(86400, 1, 5) + kLogHeader + kBinaryGarbage +
                                         LogRows("180/60/30") +
                                         "12:00:00,240,60,4" // cut off: no line end
                                  << "0=2/0/0.00/10/20.0/20.00/30";
    // A file that opens but has no rows is not a failure: opened is still true and every hour is
    // empty.
    QTest::newRow("header only") << kLogHeader << "";
    QTest::newRow("empty file") << QByteArray() << "";

    // A full hour at one second: 0-99 ms, each 36 times; the middle two are 49 and 50.
    QByteArray fullHour = kLogHeader;
    for (int i = 0; i < 3600; ++i)
        fullHour += LogRow(43200 + i, 1, i % 100);
    // 3600 values spread evenly over 0..99 give the same 49.5 for median and mean.
    QTest::newRow("an hour at one second") << fullHour << "12=3600/0/0.00/0/49.5/49.50/99";
}

void TestHourFigures::HoursOfAFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, table);
    // A fresh folder for each row, so no file from another row can be read.
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("ROUTER@2026.12.01-PINGPROTOKOLL.CSV"));
    WriteBytes(path, content);
    const DayLogReading reading = ReadDayLog(path, kDay);
    QVERIFY(reading.opened);
    const DayHourFigures figures = HourFiguresOf(reading.samples);
    QCOMPARE(figures.day, kDay);
    QCOMPARE(Table(figures), table);

    // The hours add up to the day, and the day is the reading's own figures.
    qint64 measurements = 0, failures = 0;
    for (const RoundTripFigures& hour : figures.hours) {
        measurements += hour.measurements;
        failures += hour.failures;
    }
    // The whole day is checked against DayFigures of the samples rather than built from the hours,
    // since a day's median cannot be derived from hourly medians.
    const RoundTripFigures day = reading.samples.DayFigures();
    QCOMPARE(figures.wholeDay.measurements, measurements);
    QCOMPARE(figures.wholeDay.failures, failures);
    QCOMPARE(figures.wholeDay.measurements, day.measurements);
    QCOMPARE(figures.wholeDay.medianMs, day.medianMs);
    QCOMPARE(figures.wholeDay.meanMs, day.meanMs);
    QCOMPARE(figures.wholeDay.leastMs, day.leastMs);
    QCOMPARE(figures.wholeDay.largestMs, day.largestMs);
}

void TestHourFigures::CsvBytes() {
    // A locale with a decimal comma must not change a byte.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 12-01 hour 0 has replies 10 and 21, median and mean 15.5; hour 23 has 1, 2 and 2, median 2.0
    // and mean 1.67 written as 1.7. On 12-03 the rows 1000 and -1 both count as failures, giving
    // 66.7 loss in hour 12.
    const std::vector<DayHourFigures> days = {
        HourFiguresOf(Samples(QDate(2026, 12, 1), "0/60/10 60/60/21 3600/60/5 3660/60/1000 "
                                                  "3720/60/8 7200/60/1000 7260/60/1000 "
                                                  "7320/60/1000 82800/60/1 82860/60/2 86399/1/2")),
        HourFiguresOf(Samples(QDate(2026, 12, 3), "43200/1/1000 43201/1/999 46799/1/-1")),
    };
    // Each day gets 24 rows; an hour with no measurements has empty figures, and an hour with only
    // failures shows 100.0 loss with its round-trip fields empty.
    const QByteArray expected =
        "Datum,Stunde,Messungen,Fehlschl\xC3\xA4ge,Verlust %,Min,Median,Mittelwert,Max\n"
        "2026-12-01,0,2,0,0.0,10,15.5,15.5,21\n"
        "2026-12-01,1,3,1,33.3,5,6.5,6.5,8\n"
        "2026-12-01,2,3,3,100.0,,,,\n"
        "2026-12-01,3,0,0,,,,,\n"
        "2026-12-01,4,0,0,,,,,\n"
        "2026-12-01,5,0,0,,,,,\n"
        "2026-12-01,6,0,0,,,,,\n"
        "2026-12-01,7,0,0,,,,,\n"
        "2026-12-01,8,0,0,,,,,\n"
        "2026-12-01,9,0,0,,,,,\n"
        "2026-12-01,10,0,0,,,,,\n"
        "2026-12-01,11,0,0,,,,,\n"
        "2026-12-01,12,0,0,,,,,\n"
        "2026-12-01,13,0,0,,,,,\n"
        "2026-12-01,14,0,0,,,,,\n"
        "2026-12-01,15,0,0,,,,,\n"
        "2026-12-01,16,0,0,,,,,\n"
        "2026-12-01,17,0,0,,,,,\n"
        "2026-12-01,18,0,0,,,,,\n"
        "2026-12-01,19,0,0,,,,,\n"
        "2026-12-01,20,0,0,,,,,\n"
        "2026-12-01,21,0,0,,,,,\n"
        "2026-12-01,22,0,0,,,,,\n"
        "2026-12-01,23,3,0,0.0,1,2.0,1.7,2\n"
        "2026-12-03,0,0,0,,,,,\n"
        "2026-12-03,1,0,0,,,,,\n"
        "2026-12-03,2,0,0,,,,,\n"
        "2026-12-03,3,0,0,,,,,\n"
        "2026-12-03,4,0,0,,,,,\n"
        "2026-12-03,5,0,0,,,,,\n"
        "2026-12-03,6,0,0,,,,,\n"
        "2026-12-03,7,0,0,,,,,\n"
        "2026-12-03,8,0,0,,,,,\n"
        "2026-12-03,9,0,0,,,,,\n"
        "2026-12-03,10,0,0,,,,,\n"
        "2026-12-03,11,0,0,,,,,\n"
        "2026-12-03,12,3,2,66.7,999,999.0,999.0,999\n"
        "2026-12-03,13,0,0,,,,,\n"
        "2026-12-03,14,0,0,,,,,\n"
        "2026-12-03,15,0,0,,,,,\n"
        "2026-12-03,16,0,0,,,,,\n"
        "2026-12-03,17,0,0,,,,,\n"
        "2026-12-03,18,0,0,,,,,\n"
        "2026-12-03,19,0,0,,,,,\n"
        "2026-12-03,20,0,0,,,,,\n"
        "2026-12-03,21,0,0,,,,,\n"
        "2026-12-03,22,0,0,,,,,\n"
        "2026-12-03,23,0,0,,,,,\n";
    const QByteArray csv = HourFiguresCsv(days);
    // On a mismatch the lines are compared one by one first, so the report names the first
    // differing line; value() gives an empty line where one list is shorter.
    if (csv != expected) {
        const QList<QByteArray> got = csv.split('\n'), want = expected.split('\n');
        for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
            QCOMPARE(got.value(i), want.value(i));
    }
    // Still needed when the lines all match, as the joined bytes may differ in ways the line split
    // hides.
    QCOMPARE(csv, expected);
    QLocale::setDefault(QLocale::c());
}

// Today's hours still to come have no rows; a day after today none; earlier days all 24.
void TestHourFigures::CsvEndsAtTheCurrentHour_data() {
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("todaysRows");
    QTest::newRow("just after midnight") << QTime(0, 0, 5) << 1;
    QTest::newRow("evening") << QTime(20, 0, 31) << 21;
    QTest::newRow("last hour") << QTime(23, 59, 59) << 24;
}

void TestHourFigures::CsvEndsAtTheCurrentHour() {
    QFETCH(QTime, now);
    QFETCH(int, todaysRows);
    // Default days with only the date set: the row counts depend on the dates alone.
    std::vector<DayHourFigures> days(3);
    days[0].day = kDay.addDays(-1);
    days[1].day = kDay;
    days[2].day = kDay.addDays(1);
    // With now on kDay, today's rows run through the current hour: at 20:00:31 they are hours 0 to
    // 20, 21 rows; the day before gets all 24, the day after none.
    const QByteArray csv = HourFiguresCsv(days, QDateTime(kDay, now));
    QCOMPARE(csv.count("2026-11-30,"), 24);
    QCOMPARE(csv.count("2026-12-01,"), todaysRows);
    // The last of today's rows is the current hour itself, numbered one below the count.
    QVERIFY(csv.contains(QByteArray("2026-12-01,") + QByteArray::number(todaysRows - 1) + ","));
    QCOMPARE(csv.count("2026-12-02,"), 0);
}

void TestHourFigures::CsvOfNoDays() {
    // With no days only the header line is written.
    QCOMPARE(
        HourFiguresCsv({}),
        QByteArray(
            "Datum,Stunde,Messungen,Fehlschl\xC3\xA4ge,Verlust %,Min,Median,Mittelwert,Max\n"));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHourFigures)
#include "test_hour_figures.moc"
