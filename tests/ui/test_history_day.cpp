// The history window's day: a past day's chart equal in pixels to the main window's drawing of
// the same samples as they came (through DayChart::RecordSample into a log in a temp folder),
// a day without a file empty, the figures below the chart, the readout of the past day under
// the pointer, the previous / next buttons and the days with a file marked in the calendar.
#include "FakeClock.h"
#include "ImageDifferences.h"
#include "TempFolder.h"
#include "VariedDay.h"
#include "results/DayChart.h"
#include "ui/ChartReadout.h"
#include "ui/HistoryDayView.h"
#include "ui/SurfaceView.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

namespace {

const QDate kDay(2001, 3, 5);

// The main window's chart in the given widget's colours, recording into a log over folder.
struct MainChart {
    MainChart(const TempFolder& folder, const Clock& clock, const QWidget& colours)
        : log(state, clock, [&folder] { return folder.Path(); }),
          surfaces(colours.palette().color(QPalette::Window),
                   colours.palette().color(QPalette::Base),
                   colours.palette().color(QPalette::Text)),
          chart(surfaces.labelFrame, surfaces.canvas, log) {
        surfaces.labelFrame.SetForeColor(colours.palette().color(QPalette::WindowText));
        state.HostName = QStringLiteral("router");
        chart.DrawChartAxes();
    }
    QImage Composed() const {
        QImage image = surfaces.labelFrame.Image().copy();
        QPainter painter(&image);
        painter.drawImage(kCanvasPosition, surfaces.canvas.Image());
        return image;
    }
    MonitorState state;
    PingLog log;
    DayChartSurfaces surfaces;
    DayChart chart;
};

struct View {
    explicit View(const TempFolder& folder)
        : view([&folder](QDate day) {
              return PingLog::DayFilePath(folder.Path(), QStringLiteral("router"), day);
          }) {}
    // Shows day and waits until it is drawn; the rows drawn, or -1.
    qint64 Show(QDate day) {
        QSignalSpy drawn(&view, &HistoryDayView::DayDrawn);
        view.ShowDay(day);
        if (!drawn.wait(10000))
            return -1;
        return drawn.last().at(1).toLongLong();
    }
    HistoryDayView view;
};

} // namespace

class TestHistoryDay : public QObject {
    Q_OBJECT
private slots:
    void PastDayEqualsTheMainWindowsDrawing() {
        TempFolder folder;
        FakeClock clock;
        clock.now = QDateTime(kDay, QTime(23, 59, 59));
        View shown(folder);
        MainChart main(folder, clock, shown.view);
        const QImage empty = main.Composed();
        for (const ChartMeasurement& m : kVariedDay)
            main.chart.RecordSample(QDateTime(kDay, m.time), m.interval, m.ms);

        QCOMPARE(shown.Show(kDay), qint64(kVariedDay.size()));
        QCOMPARE(Differences(shown.view.Canvas().Image(), main.surfaces.canvas.Image()), 0);
        QCOMPARE(Differences(shown.view.ChartImage(), main.Composed()), 0);
        QVERIFY(Differences(shown.view.ChartImage(), empty) > 0);

        // The next day has no file: an empty chart, as the main window starts a day.
        QCOMPARE(shown.Show(kDay.addDays(1)), qint64(0));
        QCOMPARE(Differences(shown.view.ChartImage(), empty), 0);
        QCOMPARE(shown.view.FiguresText(),
                 QStringLiteral("Für diesen Tag gibt es keine Protokolldatei."));
    }

    void FiguresBelowTheChart() {
        TempFolder folder;
        FakeClock clock;
        View shown(folder);
        MainChart main(folder, clock, shown.view);
        for (int ms : {10, 20, 30, -1})
            main.chart.RecordSample(QDateTime(kDay, QTime(8, 0, 0).addSecs(ms + 1)), 1, ms);
        QCOMPARE(shown.Show(kDay), qint64(4));
        QCOMPARE(shown.view.FiguresText(),
                 QStringLiteral("Messungen: 4 · Fehlschläge: 1 · Verlust: 25,0 %\n"
                                "Antwortzeit: kleinste 10 ms · Median 20 ms · "
                                "Mittelwert 20 ms · größte 30 ms"));
        // The readout names the past day, not "today".
        const QString tip = shown.view.Readout().TextAt(shown.view.CanvasView()->width() / 3);
        QVERIFY2(tip.contains(QStringLiteral("Mo. 05.03.2001\nMessungen: 4")), qPrintable(tip));
        QVERIFY2(tip.startsWith(QStringLiteral("07:58–08:00\n4 Messungen")), qPrintable(tip));
        QVERIFY2(!tip.contains(QStringLiteral("Heute")), qPrintable(tip));
    }

    // A day's file far larger than a day of rows (a sparse 10 GB file): its start is drawn and
    // the figures line says that the rest was passed over.
    void AHugeFileIsReadInPart() {
        TempFolder folder;
        View shown(folder);
        const QString path = PingLog::DayFilePath(folder.Path(), QStringLiteral("router"), kDay);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n08:00:00,28800,1,7\r\n");
        QVERIFY(file.resize(10LL * 1024 * 1024 * 1024));
        file.close();
        QCOMPARE(shown.Show(kDay), qint64(1));
        QVERIFY2(shown.view.FiguresText().endsWith(
                     QStringLiteral("\nDie Datei ist größer als 8 MiB: nur ihr Anfang ist "
                                    "gelesen, 10.232 MiB sind übergangen.")),
                 qPrintable(shown.view.FiguresText()));
    }

    void PreviousAndNextDay() {
        TempFolder folder;
        View shown(folder);
        QVERIFY(shown.Show(kDay) >= 0);
        QSignalSpy drawn(&shown.view, &HistoryDayView::DayDrawn);
        shown.view.PreviousButton()->click();
        QVERIFY(drawn.wait(10000));
        QCOMPARE(shown.view.Day(), kDay.addDays(-1));
        QCOMPARE(shown.view.DateField()->date(), kDay.addDays(-1));
        shown.view.NextButton()->click();
        shown.view.NextButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(drawn.last().at(0).toDate(), kDay.addDays(1), 10000);
        QCOMPARE(shown.view.DateField()->date(), kDay.addDays(1));
        // A date typed or picked in the field shows that day.
        shown.view.DateField()->setDate(QDate(2000, 2, 29));
        QTRY_COMPARE_WITH_TIMEOUT(drawn.last().at(0).toDate(), QDate(2000, 2, 29), 10000);
    }

    void CalendarMarksDaysWithFiles() {
        TempFolder folder;
        View shown(folder);
        QCalendarWidget* calendar = shown.view.DateField()->calendarWidget();
        const QTextCharFormat plain = calendar->dateTextFormat(kDay.addDays(2));
        shown.view.MarkDaysWithFiles({kDay, kDay.addDays(1)});
        QCOMPARE(calendar->dateTextFormat(kDay).fontWeight(), int(QFont::Bold));
        QCOMPARE(calendar->dateTextFormat(kDay.addDays(1)).fontWeight(), int(QFont::Bold));
        QVERIFY(calendar->dateTextFormat(kDay.addDays(2)).fontWeight() != int(QFont::Bold));
        // A new listing takes the old marks away.
        shown.view.MarkDaysWithFiles({kDay.addDays(2)});
        QVERIFY(calendar->dateTextFormat(kDay).fontWeight() != int(QFont::Bold));
        QCOMPARE(calendar->dateTextFormat(kDay.addDays(2)).fontWeight(), int(QFont::Bold));
        Q_UNUSED(plain);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHistoryDay)
#include "test_history_day.moc"
