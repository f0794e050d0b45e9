// The day's chart at start: today's log file of the host drawn bar for bar exactly as the
// samples were drawn when they came, damaged rows skipped, other hosts' and days' files left
// alone, samples recorded during the reading kept on top; the day's samples across midnight;
// the readout's tool tip through a real help event.
#include "FakeClock.h"
#include "FileBytes.h"
#include "ImageDifferences.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "VariedDay.h"
#include "results/DayChart.h"
#include "ui/ChartReadout.h"
#include "ui/ChartSamples.h"
#include "ui/SurfaceView.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <sys/stat.h>

namespace {

const QDate kToday(2001, 3, 5);

// One chart with its log over a folder, as the program has it.
struct Chart {
    Chart(const TempFolder& folder, const Clock& clock, const QString& host)
        : log(state, clock, [&folder] { return folder.Path(); }),
          chart(surfaces.labelFrame, surfaces.canvas, log) {
        state.HostName = host;
        chart.DrawChartAxes();
    }
    void Record(const ChartMeasurement& m) {
        chart.RecordSample(QDateTime(kToday, m.time), m.interval, m.ms);
    }
    const QImage& Canvas() const { return surfaces.canvas.Image(); }

    MonitorState state;
    PingLog log;
    DayChartSurfaces surfaces;
    DayChart chart;
};

// A chart started over the folder whose day is redrawn from the log.
struct StartedChart : Chart {
    StartedChart(const TempFolder& folder, const Clock& clock, const QString& host)
        : Chart(folder, clock, host),
          samples(
              chart, surfaces.canvas, [this](QDate day) { return log.DayFilePath(day); }, clock) {}
    // Starts the redraw and waits for it; the rows it drew, or -1 when it never came.
    qint64 Redraw() {
        QSignalSpy drawn(&samples, &ChartSamples::Redrawn);
        samples.RedrawToday();
        if (!drawn.wait(10000))
            return -1;
        return drawn.first().first().toLongLong();
    }
    ChartSamples samples;
};

QString LogPath(const TempFolder& folder, const QString& host, QDate day) {
    return folder.File(PingLog::FileName(host, day));
}

} // namespace

class TestChartDay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void RedrawnDayEqualsTheDayAsItWasDrawn();
    void DamagedRowsAreSkipped();
    void MissingFileDrawsNothing();
    void UnreadableFileDrawsNothing();
    void OtherHostsAndDaysAreNotRead();
    void SamplesRecordedDuringTheReadStayOnTop();
    void NewDayStartsANewSet();
    void Readout_data();
    void Readout();
    void ReadoutFollowsTheWidgetsWidth();

private:
    FakeClock clock_;
};

void TestChartDay::init() {
    clock_.now = QDateTime(kToday, QTime(23, 59, 59, 500));
}

void TestChartDay::RedrawnDayEqualsTheDayAsItWasDrawn() {
    TempFolder folder;
    Chart before(folder, clock_, "router");
    for (const ChartMeasurement& m : kVariedDay)
        before.Record(m);
    const QString path = LogPath(folder, "router", kToday);
    const QByteArray logged = ReadBytes(path);
    QVERIFY(!logged.isEmpty());

    StartedChart after(folder, clock_, "router");
    QVERIFY(Differences(after.Canvas(), before.Canvas()) > 0); // not yet drawn
    QCOMPARE(after.Redraw(), qint64(kVariedDay.size()));
    QCOMPARE(Differences(after.Canvas(), before.Canvas()), 0);
    QCOMPARE(ReadBytes(path), logged); // nothing written while redrawing
    QCOMPARE(after.samples.Today().Size(), qsizetype(kVariedDay.size()));
    QCOMPARE(after.samples.Today().DayFigures().failures, qint64(2));
}

void TestChartDay::DamagedRowsAreSkipped() {
    TempFolder folder;
    Chart before(folder, clock_, "router");
    for (const ChartMeasurement& m : kVariedDay)
        before.Record(m);
    // The same rows with damage between them, as a crash or another program leaves it.
    const QString path = LogPath(folder, "router", kToday);
    QList<QByteArray> lines = ReadBytes(path).split('\n');
    lines.removeLast(); // after the last line end
    QByteArray damaged;
    for (int i = 0; i < lines.size(); ++i) {
        damaged += lines[i] + '\n';
        if (i == 3)
            damaged += "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
        if (i == 5)
            damaged += "12:00:00,4320"; // cut off; the next row follows on the same line
        if (i == 6)
            damaged += "\"12:00:00\";\"43200\";\"60\";\"37\"\r\nsome words\r\n\r\n";
    }
    damaged += "23:59:59,86399,1,5"; // a last row cut before its line end
    WriteBytes(path, damaged);
    // The row that the cut line swallowed is lost: so is its bar in the expected picture.
    Chart expected(folder, clock_, "elsewhere");
    for (size_t i = 0; i < kVariedDay.size(); ++i)
        if (i != 5)
            expected.Record(kVariedDay[i]);

    StartedChart after(folder, clock_, "router");
    QCOMPARE(after.Redraw(), qint64(kVariedDay.size() - 1));
    QCOMPARE(Differences(after.Canvas(), expected.Canvas()), 0);
    QCOMPARE(ReadBytes(path), damaged);
}

void TestChartDay::MissingFileDrawsNothing() {
    TempFolder folder;
    const Chart blank(folder, clock_, "router");
    StartedChart after(folder, clock_, "router");
    QCOMPARE(after.Redraw(), qint64(0));
    QCOMPARE(Differences(after.Canvas(), blank.Canvas()), 0);
    QVERIFY(!QFile::exists(LogPath(folder, "router", kToday)));
    QCOMPARE(after.samples.Today().Size(), 0);
}

// Root reads every file: the program's start runs as nobody, for whom today's file is closed.
void TestChartDay::UnreadableFileDrawsNothing() {
    TempFolder folder;
    {
        Chart before(folder, clock_, "router");
        for (const ChartMeasurement& m : kVariedDay)
            before.Record(m);
    }
    const QString path = LogPath(folder, "router", kToday);
    const QByteArray logged = ReadBytes(path);
    QCOMPARE(chmod(QFile::encodeName(folder.dir.path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0600), 0);
    QByteArray report;
    const int code = RunAsNobody(
        [&](QByteArray& out) {
            const Chart blank(folder, clock_, "router");
            StartedChart after(folder, clock_, "router");
            const qint64 rows = after.Redraw();
            out = QByteArray::number(rows) + ' ' +
                  QByteArray::number(Differences(after.Canvas(), blank.Canvas())) + ' ' +
                  QByteArray::number(after.samples.Today().Size());
            return 0;
        },
        &report);
    QCOMPARE(code, 0);
    QCOMPARE(report, QByteArray("0 0 0")); // drawn nothing, said nothing, held nothing
    QCOMPARE(ReadBytes(path), logged);
}

void TestChartDay::OtherHostsAndDaysAreNotRead() {
    TempFolder folder;
    {
        // Yesterday's file of the host and today's file of another host.
        FakeClock yesterday;
        yesterday.now = QDateTime(kToday.addDays(-1), QTime(23, 0));
        Chart old(folder, yesterday, "router");
        Chart other(folder, clock_, "192.168.1.1");
        for (const ChartMeasurement& m : kVariedDay) {
            old.Record(m);
            other.Record(m);
        }
    }
    QVERIFY(QFile::exists(LogPath(folder, "router", kToday.addDays(-1))));
    QVERIFY(QFile::exists(LogPath(folder, "192.168.1.1", kToday)));
    const Chart blank(folder, clock_, "router");
    StartedChart after(folder, clock_, "router");
    QCOMPARE(after.Redraw(), qint64(0));
    QCOMPARE(Differences(after.Canvas(), blank.Canvas()), 0);
    // The host's name is matched as the log writes it, upper-cased: "ROUTER" finds "router".
    StartedChart upper(folder, clock_, "ROUTER");
    Chart todays(folder, clock_, "Router");
    todays.Record(kVariedDay[0]);
    QCOMPARE(upper.Redraw(), qint64(1));
}

// A measurement that comes while the file is read is drawn at once, and again over the file's
// bars when they come; it is counted once, although its row went into the same file.
void TestChartDay::SamplesRecordedDuringTheReadStayOnTop() {
    TempFolder folder;
    const ChartMeasurement late{QTime(2, 40, 0), 60, 20}; // lower than the bars there
    Chart expected(folder, clock_, "expected");
    for (const ChartMeasurement& m : kVariedDay)
        expected.Record(m);
    expected.Record(late);
    {
        Chart before(folder, clock_, "router");
        for (const ChartMeasurement& m : kVariedDay)
            before.Record(m);
    }
    StartedChart after(folder, clock_, "router");
    QSignalSpy drawn(&after.samples, &ChartSamples::Redrawn);
    after.samples.RedrawToday();
    after.Record(late); // before the reading can come back: this thread has not waited yet
    QVERIFY(after.samples.IsRedrawing());
    QVERIFY(drawn.wait(10000));
    QCOMPARE(Differences(after.Canvas(), expected.Canvas()), 0);
    QCOMPARE(after.samples.Today().Size(), qsizetype(kVariedDay.size() + 1));
    QCOMPARE(after.samples.Today().Samples().back().secondsOfDay, quint32(2 * 3600 + 40 * 60));
    const QByteArray log = ReadBytes(LogPath(folder, "router", kToday));
    QCOMPARE(log.count('\n'), qsizetype(kVariedDay.size() + 2)); // header, rows, the late row
}

void TestChartDay::NewDayStartsANewSet() {
    TempFolder folder;
    StartedChart chart(folder, clock_, "router");
    QCOMPARE(chart.Redraw(), qint64(0));
    chart.Record(kVariedDay[2]);
    QCOMPARE(chart.samples.Today().Size(), 1);
    // Midnight passes with no measurement: the readout's day is the new, empty one.
    clock_.now = QDateTime(kToday.addDays(1), QTime(0, 0, 3));
    QCOMPARE(chart.samples.Today().Size(), 0);
    QCOMPARE(chart.samples.Today().Day(), kToday.addDays(1));
    chart.chart.RecordSample(QDateTime(kToday.addDays(1), QTime(0, 0, 2)), 1, 5);
    QCOMPARE(chart.samples.Today().Size(), 1);
    QCOMPARE(chart.samples.Today().DayFigures().largestMs, 5);
}

// Samples at 14:06:05 (12 ms), 14:06:00 (-1), 14:06:10 (30 ms), 15:00:00 (-1), 16:00 (8 ms),
// all of 1 s: column 313 holds 14:05:37 to 14:08:19.
void TestChartDay::Readout_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("column");
    const auto columnOf = [](int seconds) { return int(qint64(seconds) * 533 / 86400); };
    QTest::newRow("replies") << columnOf(16 * 3600)
                             << QString::fromUtf8("15:59–16:01\n1 Messung, 0 Fehlschläge\n"
                                                  "Antwortzeit: kleinste 8 ms, Median 8 ms, "
                                                  "größte 8 ms");
    QTest::newRow("failure") << columnOf(15 * 3600)
                             << QString::fromUtf8("14:59–15:02\n1 Messung, 1 Fehlschlag\n"
                                                  "Keine Antwort");
    QTest::newRow("both") << columnOf(14 * 3600 + 6 * 60)
                          << QString::fromUtf8("14:05–14:08\n3 Messungen, 1 Fehlschlag\n"
                                               "Antwortzeit: kleinste 12 ms, Median 21 ms, "
                                               "größte 30 ms");
    QTest::newRow("nothing") << 20
                             << QString::fromUtf8("00:54–00:56\nKeine Messung in dieser Zeit");
}

void TestChartDay::Readout() {
    QFETCH(int, x);
    QFETCH(QString, column);
    TempFolder folder;
    clock_.now = QDateTime(kToday, QTime(17, 0));
    StartedChart chart(folder, clock_, "router");
    QCOMPARE(chart.Redraw(), qint64(0));
    for (const ChartMeasurement& m : std::vector<ChartMeasurement>{{QTime(14, 6, 5), 1, 12},
                                                                   {QTime(14, 6, 0), 1, -1},
                                                                   {QTime(14, 6, 10), 1, 30},
                                                                   {QTime(15, 0, 0), 1, -1},
                                                                   {QTime(16, 0, 0), 1, 8}})
        chart.Record(m);

    QWidget window;
    SurfaceView view(chart.surfaces.canvas, &window);
    view.setGeometry(20, 20, 533, 177);
    window.resize(600, 250);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ChartReadout readout(view, 533, chart.samples);
    const QPoint at(x, 90);
    QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
    QVERIFY(QCoreApplication::sendEvent(&view, &help));
    const QString day = QString::fromUtf8(
        "Heute: 5 Messungen, 2 Fehlschläge, Verlust 40,0 %\n"
        "Antwortzeit: kleinste 8 ms, Median 12 ms, Mittelwert 16,7 ms, größte 30 ms");
    QTRY_COMPARE(QToolTip::text(), column + QStringLiteral("\n\n") + day);
    QToolTip::hideText();
}

// A wider widget (a scaled screen) still reads the chart's columns.
void TestChartDay::ReadoutFollowsTheWidgetsWidth() {
    TempFolder folder;
    StartedChart chart(folder, clock_, "router");
    QWidget canvas;
    canvas.resize(1066, 354);
    ChartReadout readout(canvas, 533, chart.samples);
    QCOMPARE(readout.ColumnAt(0), 0);
    QCOMPARE(readout.ColumnAt(1), 0);
    QCOMPARE(readout.ColumnAt(2), 1);
    QCOMPARE(readout.ColumnAt(1065), 532);
    QCOMPARE(readout.ColumnAt(5000), 532);
    QVERIFY(readout.TextAt(0).startsWith(QString::fromUtf8("00:00–00:02\n")));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestChartDay)
#include "test_chart_day.moc"
