// Outages and unmeasured stretches found in day log files by replaying the line states: runs of
// failures of at least the down notification's count on a clean line, gaps in the log (never
// outages), cut lines and repeated headers passed over, runs that go on over midnight, days
// without a file; and the cache that reads only changed files.
#include "LogDays.h"
#include "TempFolder.h"
#include "quality/LogTime.h"
#include "quality/QualityTexts.h"
#include "quality/RangeQualityReader.h"

#include <QTest>

namespace {

const QString kHost = QStringLiteral("outage.example");
const QDate kFirstDay(2026, 3, 1);

// "D hh:mm:ss" with D the day of the month.
QString At(qint64 logSecond) {
    return QStringLiteral("%1 %2")
        .arg(DayOfLogSecond(logSecond).day())
        .arg(TimeOfDayText(SecondOfLogSecond(logSecond)));
}

QString OutagesText(const RangeQuality& range) {
    QStringList parts;
    for (const Outage& outage : range.outages)
        parts << QStringLiteral("%1-%2 %3")
                     .arg(At(outage.start), At(outage.end))
                     .arg(outage.failures);
    return parts.join(QStringLiteral("; "));
}

QString UnmeasuredText(const RangeQuality& range) {
    QStringList parts;
    for (const UnmeasuredSpan& span : range.unmeasured)
        parts << QStringLiteral("%1-%2").arg(At(span.start), At(span.end));
    return parts.join(QStringLiteral("; "));
}

// One file per entry from kFirstDay on; "-" is a day without a file.
void WriteDays(const TempFolder& folder, const QStringList& days) {
    for (qsizetype i = 0; i < days.size(); ++i)
        if (days[i] != QLatin1String("-"))
            QVERIFY(WriteLogDay(folder.Path(), kHost, kFirstDay.addDays(i), LogDayBytes(days[i])));
}

} // namespace

class TestOutages : public QObject {
    Q_OBJECT
private slots:
    void FromLogFiles_data();
    void FromLogFiles();
    void CacheReadsOnlyChangedFiles();
    void BadStretchOverMidnightFollowsTheDayBefore();
};

void TestOutages::FromLogFiles_data() {
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<int>("notifyAfter");
    QTest::addColumn<QString>("outages");
    QTest::addColumn<QString>("unmeasured");

    QTest::newRow("three in a row make an outage, two do not")
        << QStringList{"0+10/1/r 10+3/1/x 13+30/1/r 43+2/1/x 45+5/1/r"} << 3
        << "1 00:00:10-1 00:00:13 3"
        << "";
    QTest::newRow("the count follows NotifyAfter")
        << QStringList{"0+10/1/r 10+3/1/x 13+30/1/r 43+2/1/x 45+5/1/r"} << 2
        << "1 00:00:10-1 00:00:13 3; 1 00:00:43-1 00:00:45 2"
        << "";
    // The return is sure only when the measurements after it do not make the run chance.
    QTest::newRow("three in a row followed by loss are loss, not an outage")
        << QStringList{"0+10/1/r 10+3/1/x 13+5/1/r 18+2/1/x 20+5/1/r"} << 3 << ""
        << "";
    QTest::newRow("notifications off: outages still from three")
        << QStringList{"0+10/1/r 10+3/1/x 13+30/1/r"} << 0 << "1 00:00:10-1 00:00:13 3"
        << "";
    QTest::newRow("a gap is not measured, never an outage, and splits a run")
        << QStringList{"0+5/1/r 5+2/1/x 100+2/1/x 102+5/1/r"} << 3 << ""
        << "1 00:00:07-1 00:01:40";
    QTest::newRow("failures on both sides of a long gap are two outages")
        << QStringList{"0+5/1/x 3600+5/1/x"} << 3
        << "1 00:00:00-1 00:00:05 5; 1 01:00:00-1 01:00:05 5"
        << "1 00:00:05-1 01:00:00";
    QTest::newRow("cut lines and repeated headers are passed over")
        << QStringList{"0+5/1/r 5+2/1/x CUT HDR 7+2/1/x HDR 9+3/1/r"} << 3
        << "1 00:00:05-1 00:00:09 4"
        << "";
    QTest::newRow("a run over midnight is one outage")
        << QStringList{"86390+5/1/r 86395+5/1/x", "0+4/1/x 4+5/1/r"} << 3
        << "1 23:59:55-2 00:00:04 9"
        << "";
    QTest::newRow("short runs on both sides of midnight add up")
        << QStringList{"86390+8/1/r 86398+2/1/x", "0+1/1/x 1+3/1/r"} << 3
        << "1 23:59:58-2 00:00:01 3"
        << "";
    QTest::newRow("a run at midnight with a gap after it is not joined")
        << QStringList{"86390+5/1/r 86395+5/1/x", "60+4/1/x 64+3/1/r"} << 3
        << "1 23:59:55-2 00:00:00 5; 2 00:01:00-2 00:01:04 4"
        << "2 00:00:00-2 00:01:00";
    QTest::newRow("a day without a file ends a run")
        << QStringList{"86390+5/1/r 86395+5/1/x", "-", "0+4/1/x 4+3/1/r"} << 3
        << "1 23:59:55-2 00:00:00 5; 3 00:00:00-3 00:00:04 4"
        << "2 00:00:00-3 00:00:00";
    QTest::newRow("a minute's interval: rows a minute apart follow each other")
        << QStringList{"0+3/60/r 180+4/60/x 420+2/60/r"} << 3 << "1 00:03:00-1 00:07:00 4"
        << "";
    QTest::newRow("a minute's interval: three minutes without a row are a gap")
        << QStringList{"0+3/60/r 180+2/60/x 480+2/60/x 600+2/60/r"} << 3 << ""
        << "1 00:05:00-1 00:08:00";
    QTest::newRow("a clock set back breaks a run; the list stays in time order")
        << QStringList{"100+3/1/x 50+3/1/x 53+3/1/r"} << 3
        << "1 00:00:50-1 00:00:53 3; 1 00:01:40-1 00:01:43 3"
        << "";
    QTest::newRow("a dead day is one outage")
        << QStringList{"0+8640/10/x"} << 3 << "1 00:00:00-2 00:00:00 8640"
        << "";
}

void TestOutages::FromLogFiles() {
    QFETCH(QStringList, days);
    QFETCH(int, notifyAfter);
    QFETCH(QString, outages);
    QFETCH(QString, unmeasured);
    TempFolder folder;
    WriteDays(folder, days);
    OutageRule rule;
    rule.notifyAfter = notifyAfter;
    const RangeQualityReading reading =
        ReadRangeQuality(folder.Path(), kHost, kFirstDay, kFirstDay.addDays(days.size() - 1), rule);
    QCOMPARE(OutagesText(reading.quality), outages);
    QCOMPARE(UnmeasuredText(reading.quality), unmeasured);
}

void TestOutages::CacheReadsOnlyChangedFiles() {
    TempFolder folder;
    WriteDays(folder, {"86390+5/1/r 86395+5/1/x", "0+4/1/x 4+5/1/r"});
    DayQualityCache cache;
    const QDate last = kFirstDay.addDays(1);
    RangeQualityReading reading =
        ReadRangeQuality(folder.Path(), kHost, kFirstDay, last, {}, &cache);
    QCOMPARE(reading.files, 2);
    QCOMPARE(cache.size(), size_t(2));
    // The second day grows (today's file while measuring): read again, the first day is not.
    cache[kFirstDay].quality.jitter.pairs = 12345; // a changed summary shows it is reused
    QFile grown(PingLog::DayFilePath(folder.Path(), kHost, last));
    QVERIFY(grown.open(QIODevice::Append));
    grown.write(LogDayBytes(QStringLiteral("9+3/1/x")).mid(45)); // rows only
    grown.close();
    // (its size is another: that alone makes it read again)
    reading = ReadRangeQuality(folder.Path(), kHost, kFirstDay, last, {}, &cache);
    QCOMPARE(reading.quality.Day(kFirstDay)->jitter.pairs, qint64(12345));
    QCOMPARE(reading.quality.Day(last)->tally.Measurements(), qint64(12));
    QCOMPARE(OutagesText(reading.quality),
             QStringLiteral("1 23:59:55-2 00:00:04 9; 2 00:00:09-2 00:00:12 3"));
    // Another count of failures is another summary: read again.
    OutageRule five;
    five.notifyAfter = 5;
    reading = ReadRangeQuality(folder.Path(), kHost, kFirstDay, last, five, &cache);
    QCOMPARE(reading.quality.Day(kFirstDay)->jitter.pairs, qint64(4));
}

// Every third measurement lost from second `from` to `to` of a day, replies elsewhere up to `end`.
QString LossyDay(int from, int to, int end) {
    QStringList parts{QStringLiteral("0+%1/1/r").arg(from)};
    for (int s = from; s < to; s += 3)
        parts << QStringLiteral("%1+1/1/x %2+2/1/r").arg(s).arg(s + 1);
    parts << QStringLiteral("%1+%2/1/r").arg(to).arg(end - to);
    return parts.join(QLatin1Char(' '));
}

void TestOutages::BadStretchOverMidnightFollowsTheDayBefore() {
    TempFolder folder;
    const QDate last = kFirstDay.addDays(1);
    WriteDays(folder, {LossyDay(85000, 86400, 86400), LossyDay(0, 600, 3000)});
    DayQualityCache cache;
    RangeQuality range =
        ReadRangeQuality(folder.Path(), kHost, kFirstDay, last, {}, &cache).quality;
    // One stretch from the first day's evening into the second day, its loss a third at most
    // (it ends when the line has been good for a window).
    QCOMPARE(range.badStretches.size(), size_t(1));
    QCOMPARE(DayOfLogSecond(range.badStretches[0].start), kFirstDay);
    QCOMPARE(DayOfLogSecond(range.badStretches[0].end), last);
    QVERIFY(range.badStretches[0].LossPercent() > 20 && range.badStretches[0].LossPercent() < 34);
    QVERIFY(range.outages.empty());
    // The first day turns out clean: the second, unchanged, is replayed again from the new
    // state (its kept summary began inside the stretch); the stretch now begins on it.
    WriteDays(folder, {QStringLiteral("0+86400/1/r")});
    range = ReadRangeQuality(folder.Path(), kHost, kFirstDay, last, {}, &cache).quality;
    QCOMPARE(range.badStretches.size(), size_t(1));
    QCOMPARE(DayOfLogSecond(range.badStretches[0].start), last);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestOutages)
#include "test_outages.moc"
