// The wall clock jumping while the program measures: set back within the day, forward and back
// across midnight, and midnight falling between a measurement and the writing of its row. The
// real ping cycle, day chart and ping log run against a clock that answers a scripted series
// of times; the log files in a temp folder and the canvas's pixels show where each row and bar
// went. Nothing may be lost, no file may get a second header, every line stays whole.
#include "TempFolder.h"
#include "monitor/PingCycle.h"
#include "results/DayChart.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <deque>

namespace {

// Answers the times it was given, one per reading; the last one stays once the list is used up.
class SteppingClock final : public Clock {
public:
    mutable std::deque<QDateTime> times;
    QDateTime Now() const override {
        const QDateTime now = times.front();
        if (times.size() > 1)
            times.pop_front();
        return now;
    }
};

// Every echo is answered after 300 ms; nothing is sent.
class AnsweringProbe final : public EchoProbe {
public:
    bool StartWinsock() override { return true; }
    void StopWinsock() override {}
    QString ResolveHost(const QString&) override { return QStringLiteral("127.0.0.1"); }
    qint32 SendEcho(const QString&, const QString&, EchoReply& reply) override {
        reply.RoundTripTime = 300;
        return 0;
    }
};

struct NullStatusLine final : StatusLine {
    void SetText(const QString&) override {}
};

const QDate kDay1(2001, 3, 5);
const QDate kDay2(2001, 3, 6);
const QDate kDay3(2001, 3, 7);
const QColor kBar300(76, 179, 50); // the colour of a 300 ms bar

// One measurement: the moment the ping cycle takes for it, and the moment its row is written.
struct Step {
    QDateTime measured;
    QDateTime written;
};

QDateTime At(const QDate& day, int h, int m, int s, int ms = 0) {
    return QDateTime(day, QTime(h, m, s, ms));
}

// One row of a log file as the test expects it: the time of writing (field 1) and the
// measurement's seconds of the day (field 2).
struct Row {
    QTime written;
    int seconds;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Row>)
using FileRows = QMap<QString, QList<Row>>; // day "yyyy.MM.dd" -> its rows in order
Q_DECLARE_METATYPE(FileRows)

class TestClockJumps : public QObject {
    Q_OBJECT
private slots:
    void RowsGoToTheDayOfWriting_data();
    void RowsGoToTheDayOfWriting();
};

void TestClockJumps::RowsGoToTheDayOfWriting_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<FileRows>("files");
    auto same = [](const QDateTime& t) { return Step{t, t}; };

    QTest::newRow("set back an hour within the day")
        << QList<Step>{same(At(kDay1, 10, 30, 0)), same(At(kDay1, 10, 30, 1)),
                       same(At(kDay1, 9, 30, 1)), same(At(kDay1, 9, 30, 2))}
        << FileRows{{"2001.03.05",
                     {{QTime(10, 30, 0), 37800},
                      {QTime(10, 30, 1), 37801},
                      {QTime(9, 30, 1), 34201},
                      {QTime(9, 30, 2), 34202}}}};
    QTest::newRow("forward across midnight")
        << QList<Step>{same(At(kDay1, 23, 59, 58)), same(At(kDay1, 23, 59, 59)),
                       same(At(kDay2, 0, 0, 0)), same(At(kDay2, 0, 0, 1))}
        << FileRows{{"2001.03.05", {{QTime(23, 59, 58), 86398}, {QTime(23, 59, 59), 86399}}},
                    {"2001.03.06", {{QTime(0, 0, 0), 0}, {QTime(0, 0, 1), 1}}}};
    QTest::newRow("back across midnight into yesterday's file")
        << QList<Step>{same(At(kDay1, 23, 59, 57)), same(At(kDay2, 0, 0, 1)),
                       same(At(kDay1, 23, 59, 58)), same(At(kDay2, 0, 0, 2))}
        << FileRows{{"2001.03.05", {{QTime(23, 59, 57), 86397}, {QTime(23, 59, 58), 86398}}},
                    {"2001.03.06", {{QTime(0, 0, 1), 1}, {QTime(0, 0, 2), 2}}}};
    QTest::newRow("measured before midnight, written after it")
        << QList<Step>{{At(kDay1, 23, 59, 59, 600), At(kDay2, 0, 0, 0, 100)},
                       same(At(kDay2, 0, 0, 1))}
        << FileRows{{"2001.03.06", {{QTime(0, 0, 0), 86399}, {QTime(0, 0, 1), 1}}}};
    QTest::newRow("measured after midnight, clock set back before the row")
        << QList<Step>{{At(kDay2, 0, 0, 0, 200), At(kDay1, 23, 59, 59, 900)}}
        << FileRows{{"2001.03.05", {{QTime(23, 59, 59), 0}}}};
    QTest::newRow("a day skipped")
        << QList<Step>{same(At(kDay1, 10, 30, 0)), same(At(kDay3, 10, 30, 0))}
        << FileRows{{"2001.03.05", {{QTime(10, 30, 0), 37800}}},
                    {"2001.03.07", {{QTime(10, 30, 0), 37800}}}};
}

void TestClockJumps::RowsGoToTheDayOfWriting() {
    QFETCH(QList<Step>, steps);
    QFETCH(FileRows, files);

    TempFolder folder;
    MonitorState state;
    state.HostName = QStringLiteral("router");
    state.IntervalSeconds = 1;
    SteppingClock clock;
    // Each measurement reads the clock twice: the ping cycle for the sample, the log for its row.
    for (const Step& step : steps) {
        clock.times.push_back(step.measured);
        clock.times.push_back(step.written);
    }
    PingLog log(state, clock, [&folder] { return folder.Path(); });
    DayChartSurfaces surfaces;
    DayChart chart(surfaces.labelFrame, surfaces.canvas, log);
    chart.DrawChartAxes();
    NullStatusLine status;
    RandomSource random;
    PingCycle cycle(state, std::make_shared<AnsweringProbe>(), status, chart, clock, random);

    for (qsizetype i = 0; i < steps.size(); ++i) {
        cycle.DoPing();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.IsRunning(), 10000);
    }

    // Exactly the expected files, each with one header and its rows in the order of writing.
    QStringList expectedNames;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        expectedNames << QStringLiteral("ROUTER@%1-PINGPROTOKOLL.CSV").arg(it.key());
    QStringList names = QDir(folder.dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names, expectedNames);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder.File(QStringLiteral("ROUTER@%1-PINGPROTOKOLL.CSV").arg(it.key())));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.endsWith("\r\n"), content.constData());
        QList<QByteArray> lines = content.chopped(1).split('\n');
        QCOMPARE(lines.size(), it.value().size() + 1);
        QCOMPARE(lines.takeFirst(), QByteArray("Time,TimeInSec,IntervalInSec,PingInMilliSec\r"));
        for (qsizetype r = 0; r < lines.size(); ++r) {
            const Row& row = it.value()[r];
            const QByteArray expected = PingLog::LocaleTimeText(row.written).toUtf8() + ',' +
                                        QByteArray::number(row.seconds) + ",1,300\r";
            QCOMPARE(lines[r], expected);
        }
    }

    // Every measurement has its bar in the column of its own time, whatever the clock did after.
    const QImage canvas = surfaces.canvas.Image();
    for (const Step& step : steps) {
        const int column = DayChart::SecondsOfDay(step.measured) * 533 / 86400;
        const QColor pixel = canvas.pixelColor(column, 170);
        QVERIFY2(pixel == kBar300, qPrintable(QStringLiteral("no 300 ms bar at column %1 for %2")
                                                  .arg(column)
                                                  .arg(step.measured.toString(Qt::ISODate))));
    }
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestClockJumps)
#include "test_clock_jumps.moc"
