// The whole history window over log files in a temp folder, written by the program's own log:
// the title, the heatmap of the last days from the store (a day of failures red, a day without
// a file grey), a click on a row opening that day above, the calendar marks, switching the
// colouring and reopening without reading again, and the exports: the PNGs written and
// loadable in their sizes, the CSV's bytes those of the hours' figures, a clear message when
// the file cannot be written.
#include "FakeClock.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HourFiguresCsv.h"
#include "path/PathDayFile.h"
#include "quality/QualityCsv.h"
#include "quality/RangeQualityReader.h"
#include "results/DayChart.h"
#include "results/PingLog.h"
#include "ui/HistoryDayView.h"
#include "ui/HistoryLauncher.h"
#include "ui/HistoryQualityPanel.h"
#include "ui/HistoryWindow.h"
#include "ui/HourHeatmap.h"
#include "ui/PathDayPanel.h"
#include "ui/PathView.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCharFormat>

namespace {

const QDate kToday(2001, 3, 10);
const QString kHost = QStringLiteral("router");

// A folder with the host's days: today and three days ago measured well, two days ago every
// echo failed, a gap between; another host's file and a file named like a log that is not one.
struct Folder {
    Folder() {
        FakeClock clock;
        MonitorState state;
        state.HostName = kHost;
        PingLog log(state, clock, [this] { return folder.Path(); });
        auto day = [&](int back, const std::function<void(PingLog&)>& rows) {
            clock.now = QDateTime(kToday.addDays(-back), QTime(12, 0));
            rows(log);
        };
        day(0, [](PingLog& l) {
            for (int s = 0; s < 3600; s += 60)
                l.AppendPingLog(8 * 3600 + s, 60, 20 + s / 600);
        });
        day(2, [](PingLog& l) {
            for (int h = 0; h < 24; ++h)
                l.AppendPingLog(h * 3600, 3600, kLoggedFailureMs);
        });
        day(3, [](PingLog& l) {
            l.AppendPingLog(10, 5, 7);
            l.AppendPingLog(23 * 3600, 5, 300);
        });
        state.HostName = QStringLiteral("other");
        day(1, [](PingLog& l) { l.AppendPingLog(0, 60, kLoggedFailureMs); });
        QFile bogus(folder.File(PingLog::FileName(kHost, kToday.addDays(-5))));
        bogus.open(QIODevice::WriteOnly);
        bogus.write("not a log at all\n\x01\x02\x03");
    }
    TempFolder folder;
};

struct Window {
    explicit Window(Folder& f, HistoryStore& store) : window(store, f.folder.Path(), kHost, clock) {
        window.resize(800, 760);
        window.show();
    }
    bool Activate() {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    bool WaitLoaded() {
        QSignalSpy loaded(&window, &HistoryWindow::HeatmapLoaded);
        return loaded.wait(10000);
    }
    QColor Cell(int daysBack, int hour) {
        HourHeatmap& map = window.Heatmap();
        const int row = int(map.First().daysTo(kToday.addDays(-daysBack)));
        return map.grab().toImage().pixel(map.CellRect(row, hour).center());
    }
    FakeClock clock = [] {
        FakeClock c;
        c.now = QDateTime(kToday, QTime(18, 0));
        return c;
    }();
    HistoryWindow window;
};

// The program's log appends a failed measurement at 15:00 today, as while measuring.
void AppendFailureAt15(Folder& f) {
    FakeClock clock;
    clock.now = QDateTime(kToday, QTime(15, 30));
    MonitorState state;
    state.HostName = kHost;
    PingLog log(state, clock, [&f] { return f.folder.Path(); });
    log.AppendPingLog(15 * 3600, 60, kLoggedFailureMs);
}

// Dark pixels in the title band of a saved picture: the title's letters.
int TitleInk(const QImage& picture, int band) {
    int ink = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qGray(picture.pixel(x, y)) < 100;
    return ink;
}

QString StateLine(const HistoryWindow& window) {
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("Stand ")))
            return label->text();
    return {};
}

QByteArray ExpectedCsv(const TempFolder& folder, QDate first, QDate last) {
    std::vector<DayHourFigures> days;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QString path = PingLog::DayFilePath(folder.Path(), kHost, day);
        if (QFile::exists(path))
            days.push_back(HourFiguresOf(ReadDayLog(path, day).samples));
    }
    // The window's clock stands at 18:00 of today: the hours after it have no rows.
    return AddQualityColumns(HourFiguresCsv(days, QDateTime(kToday, QTime(18, 0))),
                             ReadRangeQuality(folder.Path(), kHost, first, last, {}).quality);
}

// The names of the files in a folder, for "nothing was written".
QStringList Files(const TempFolder& folder) {
    return QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void ShowsTheHostsLastDays() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Verlauf – router"));
        QVERIFY(w.window.isWindow());
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.window.RangeChoice()->currentText(), QStringLiteral("30 Tage"));
        QCOMPARE(w.window.Heatmap().Rows(), 30);
        QCOMPARE(w.window.Heatmap().First(), kToday.addDays(-29));
        QVERIFY(!w.window.ProgressBar()->isVisible());
        QCOMPARE(w.Cell(2, 5), QColor(200, 20, 20));   // every echo failed
        QCOMPARE(w.Cell(1, 0), QColor(200, 200, 200)); // only another host's file
        QCOMPARE(w.Cell(0, 8), QColor(40, 170, 70));   // no loss
        QCOMPARE(w.Cell(0, 9), QColor(200, 200, 200)); // nothing measured yet
        // The median colouring: the failing day is blue, the good hour on the median scale.
        w.window.MedianChoice()->click();
        QCOMPARE(w.Cell(2, 5), QColor(0, 0, 255));
        QCOMPARE(w.Cell(0, 8), ScaleColour(HeatmapColouring::Median, 22.5));

        // The days with a file are marked in the calendar.
        QCalendarWidget* calendar = w.window.DayView().DateField()->calendarWidget();
        for (int back : {0, 2, 3, 5})
            QCOMPARE(calendar->dateTextFormat(kToday.addDays(-back)).fontWeight(),
                     int(QFont::Bold));
        QVERIFY(calendar->dateTextFormat(kToday.addDays(-1)).fontWeight() != int(QFont::Bold));

        // Seven days: seven rows, the same cells.
        w.window.RangeChoice()->setCurrentIndex(0);
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.window.Heatmap().Rows(), 7);
        QCOMPARE(w.Cell(2, 5), QColor(0, 0, 255));

        // A year: every day keeps rows of its own (the heatmap scrolls in the window).
        w.window.RangeChoice()->setCurrentIndex(3);
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.window.Heatmap().Rows(), 365);
        QTRY_VERIFY(w.window.Heatmap().height() >= 2 * 365);
        for (int row = 1; row < 365; ++row)
            QVERIFY(w.window.Heatmap().CellRect(row, 0).top() >
                    w.window.Heatmap().CellRect(row - 1, 0).bottom());
        QCOMPARE(w.Cell(2, 5), QColor(0, 0, 255));
    }

    void ClickOnARowOpensThatDay() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.window.DayView().Day(), kToday);
        HourHeatmap& map = w.window.Heatmap();
        QSignalSpy drawn(&w.window.DayView(), &HistoryDayView::DayDrawn);
        QTest::mouseClick(&map, Qt::LeftButton, {},
                          map.CellRect(int(map.First().daysTo(kToday.addDays(-2))), 3).center());
        QVERIFY(drawn.wait(10000));
        QCOMPARE(w.window.DayView().Day(), kToday.addDays(-2));
        QCOMPARE(drawn.last().at(1).toLongLong(), qint64(24));
        QVERIFY(w.window.DayView().FiguresText().startsWith(
            QStringLiteral("Messungen: 24 · Fehlschläge: 24 · Verlust: 100,0 %")));
    }

    // The tab "Strecke" follows the day shown above: a day without a path file says so; a day
    // whose path was recorded shows its hops (where the path's day reader is built).
    void PathTabFollowsTheShownDay() {
        Folder f;
        const QDate recorded = kToday.addDays(-3);
        QFile file(f.folder.File(PathDayFileName(kHost, recorded)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Time,TimeInSec,Hop,Address,Sent,Lost,MinMs,MedianMs,MaxMs\r\n");
        for (int minute = 0; minute < 10; ++minute)
            for (int hop = 1; hop <= 2; ++hop)
                file.write(QStringLiteral("12:%1:00,%2,%3,10.99.%3.1,60,%4,1,2,3\r\n")
                               .arg(minute, 2, 10, QLatin1Char('0'))
                               .arg(12 * 3600 + minute * 60)
                               .arg(hop)
                               .arg(hop == 2 ? 6 : 0)
                               .toLatin1());
        file.close();
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        auto* tabs = w.window.findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(2), QStringLiteral("S&trecke"));
        QSignalSpy shown(&w.window.PathDay(), &PathDayPanel::DayShown);
        QVERIFY(shown.wait(10000)); // today: no path file
        QCOMPARE(shown.last().first().toBool(), false);
        QCOMPARE(w.window.PathDay().NoneLine()->text(),
                 QStringLiteral("Für diesen Tag wurde keine Strecke aufgezeichnet."));
#ifndef ECHOLOTSE_PATH_DAY_READER_BUILT
        QSKIP(
            "the path day file's reader is not in this source tree yet (src/path/PathDayFile.cpp)");
#endif
        w.window.DayView().ShowDay(recorded);
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2 && shown.last().first().toBool(), 10000);
        QCOMPARE(w.window.PathDay().View().Table()->rowCount(), 2);
        QCOMPARE(w.window.PathDay().View().Table()->item(1, 1)->text(),
                 QStringLiteral("10.99.2.1"));
    }

    void SwitchingAndReopeningDoNotReadAgain() {
        Folder f;
        HistoryStore store(f.folder.Path());
        qint64 read = 0;
        {
            Window w(f, store);
            QVERIFY(w.WaitLoaded());
            read = store.FilesRead();
            QVERIFY(read >= 3);
            w.window.MedianChoice()->click();
            w.window.LossChoice()->click();
            QCOMPARE(store.FilesRead(), read);
        }
        Window again(f, store);
        QVERIFY(again.WaitLoaded());
        QCOMPARE(store.FilesRead(), read);
        QCOMPARE(again.Cell(2, 5), QColor(200, 20, 20));
    }

    // Today's file grows while the program measures: opening the window again (Reload) shows
    // the new rows, and reads nothing but that file.
    void GrownFileShowsOnReload() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.Cell(0, 15), QColor(200, 200, 200));
        const qint64 read = store.FilesRead();
        AppendFailureAt15(f);
        w.window.Reload();
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.Cell(0, 15), QColor(200, 20, 20));
        QCOMPARE(store.FilesRead(), read + 1);
    }

    // Once a minute while open the window reads again: today's new rows show in the heatmap
    // and in today's chart, and the state line names the new time.
    void MinuteRefreshFollowsNewRows() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.WaitLoaded());
        QTRY_VERIFY(!w.window.DayView().IsReading());
        const qint64 rows = w.window.DayView().Samples().Size();
        AppendFailureAt15(f);
        w.clock.now = QDateTime(kToday, QTime(18, 1));
        QSignalSpy drawn(&w.window.DayView(), &HistoryDayView::DayDrawn);
        w.window.Refresh();
        QVERIFY(!w.window.Heatmap().IsLoading()); // no hatching for a refresh
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.Cell(0, 15), QColor(200, 20, 20));
        QVERIFY(drawn.size() > 0 || drawn.wait(10000));
        QCOMPARE(w.window.DayView().Samples().Size(), rows + 1);
        QVERIFY(StateLine(w.window).contains(QStringLiteral("Stand 18:01:00")));
    }

    void Exports() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.WaitLoaded());
        TempFolder out;

        // The picture is the chart under a title line that names host and day.
        QCOMPARE(w.window.SaveDayPicture(out.File("tag.png")), QString());
        QImage day(out.File("tag.png"));
        const QImage chart = w.window.DayView().ChartImage().convertToFormat(day.format());
        const int band = day.height() - kLabelFrameSize.height();
        QVERIFY(band >= 10);
        QCOMPARE(day.width(), kLabelFrameSize.width());
        QCOMPARE(day.copy(0, band, chart.width(), chart.height()), chart);
        QCOMPARE(day, w.window.DayPicture().convertToFormat(day.format()));
        QVERIFY(TitleInk(day, band) > 50);
        // Another day, another title: the band differs.
        w.window.DayView().ShowDay(kToday.addDays(-3));
        QVERIFY(w.window.DayPicture().convertToFormat(day.format()).copy(0, 0, day.width(), band) !=
                day.copy(0, 0, day.width(), band));

        QCOMPARE(w.window.SaveHeatmapPicture(out.File("uebersicht.png")), QString());
        QImage heatmap(out.File("uebersicht.png"));
        const HourHeatmap& map = w.window.Heatmap();
        const int heatmapBand = heatmap.height() - map.height();
        QVERIFY(heatmapBand >= 10);
        QVERIFY(TitleInk(heatmap, heatmapBand) > 50);
        const QPoint failing =
            map.CellRect(int(map.First().daysTo(kToday.addDays(-2))), 5).center() +
            QPoint(0, heatmapBand);
        QCOMPARE(QColor(heatmap.pixel(failing)), QColor(200, 20, 20));

        if (w.window.Quality().IsLoading()) {
            QSignalSpy quality(&w.window.Quality(), &HistoryQualityPanel::RangeLoaded);
            QVERIFY(quality.wait(10000));
        }
        QCOMPARE(w.window.SaveFigures(out.File("zahlen.csv")), QString());
        const QByteArray csv = ReadBytes(out.File("zahlen.csv"));
        QCOMPARE(csv, ExpectedCsv(f.folder, kToday.addDays(-29), kToday));
        QVERIFY(csv.contains("\n2001-03-08,5,1,1,100.0,"));
        QVERIFY(!csv.contains("2001-03-09"));      // only another host measured then: no rows
        QVERIFY(csv.contains("\n2001-03-10,18,")); // today up to the current hour
        QVERIFY(!csv.contains("\n2001-03-10,19,"));

        // A file that cannot be written: a clear message, nothing half written.
        const QString missing = out.File("fehlt/zahlen.csv");
        const QString error = w.window.SaveFigures(missing);
        QVERIFY2(error.contains(QStringLiteral("„zahlen.csv“ konnte nicht")), qPrintable(error));
        QVERIFY(!QFile::exists(missing));
    }

    // "Folgetag" walks up to today and no further; the calendar ends there too.
    void NextDayStopsAtToday() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        HistoryDayView& view = w.window.DayView();
        QCOMPARE(view.Day(), kToday);
        QVERIFY(!view.NextButton()->isEnabled());
        QCOMPARE(view.DateField()->maximumDate(), kToday);
        view.PreviousButton()->click();
        QCOMPARE(view.Day(), kToday.addDays(-1));
        QVERIFY(view.NextButton()->isEnabled());
        view.NextButton()->click();
        QCOMPARE(view.Day(), kToday);
        QVERIFY(!view.NextButton()->isEnabled());
        view.ShowDay(kToday.addDays(3));
        QCOMPARE(view.Day(), kToday);
    }

    void EscapeClosesTheWindow() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.Activate());
        QTest::keyClick(w.window.RangeChoice(), Qt::Key_Escape);
        QTRY_VERIFY(!w.window.isVisible());
    }

    // Tab goes through the controls as the window shows them: the host list, the day row left
    // to right and its picture button, then the range, colouring, the two exports and the heatmap.
    void TabFollowsTheVisualOrder() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.Activate());
        w.window.DayView().PreviousButton()->click(); // "Folgetag" is a stop only before today
        w.window.HostChoice()->setFocus();
        QStringList names;
        QWidget* previous = nullptr;
        for (int i = 0; i < 11; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && focus->isVisible());
            const QString name = focus->accessibleName().isEmpty()
                                     ? focus->property("text").toString()
                                     : focus->accessibleName();
            names << name;
            if (previous && i < 10) {
                // Never back up the window, nor to the left within a row.
                const QPoint here = focus->mapTo(&w.window, QPoint(0, 0));
                const QPoint before = previous->mapTo(&w.window, QPoint(0, 0));
                QVERIFY2(here.y() > before.y() + 4 || here.x() > before.x(),
                         qPrintable(names.join(QStringLiteral(" → "))));
            }
            previous = focus;
            // The date field takes Tab from section to section first (day, month, year).
            for (int press = 0; press < 4 && QApplication::focusWidget() == focus; ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(names, QStringList({"Host", "Vortag", "Tag", "Folgetag",
                                     "Tagesdiagramm als Bild speichern", "Zeitraum", "Verlust",
                                     "Übersicht als Bild speichern", "Zahlen speichern…",
                                     "Stundenübersicht", "Host"}));
    }

    // While the heatmap's days are read they are hatched, not the grey of "keine Messung"; a
    // day being read leaves the chart blank, not the day shown before.
    void LoadingIsNotNoMeasurement() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        HourHeatmap& map = w.window.Heatmap();
        QVERIFY(map.IsLoading());
        QCOMPARE(map.CellBrush(kToday.addDays(-1), 0).style(), Qt::BDiagPattern);
        QVERIFY(map.TextAt(map.CellRect(int(map.First().daysTo(kToday.addDays(-1))), 0).center())
                    .contains(QStringLiteral("Wird gelesen")));
        QVERIFY(w.WaitLoaded());
        QVERIFY(!map.IsLoading());
        QCOMPARE(map.CellBrush(kToday.addDays(-1), 0), QBrush(QColor(200, 200, 200)));
        QVERIFY(w.window.findChild<QLabel*>(QString())); // the state line exists
        QVERIFY2(StateLine(w.window).contains(QStringLiteral("Stand 18:00:00")),
                 qPrintable(StateLine(w.window)));

        HistoryDayView& view = w.window.DayView();
        QTRY_VERIFY(!view.IsReading());
        QVERIFY(view.Samples().Size() > 0); // today
        const QImage today = view.ChartImage();
        view.ShowDay(kToday.addDays(-2));
        QCOMPARE(view.Samples().Size(), qint64(0));
        QCOMPARE(view.FiguresText(), QStringLiteral("Wird gelesen …"));
        QVERIFY(view.ChartImage() != today);
        QSignalSpy drawn(&view, &HistoryDayView::DayDrawn);
        QVERIFY(drawn.wait(10000));
        QCOMPARE(view.Samples().Size(), qint64(24));
    }

    // The host list: the measured host first, then every other host with files; another host
    // is only read: its heatmap shows, nothing is written.
    void HostListReadsAnotherHost() {
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QVERIFY(w.WaitLoaded());
        QComboBox* hosts = w.window.HostChoice();
        QStringList items;
        for (int i = 0; i < hosts->count(); ++i)
            items << hosts->itemText(i);
        QCOMPARE(items, QStringList({"router", "OTHER"}));
        const QStringList before = Files(f.folder);
        hosts->setCurrentIndex(1);
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Verlauf – OTHER"));
        QVERIFY(w.WaitLoaded());
        QCOMPARE(w.Cell(1, 0), QColor(200, 20, 20)); // its one failure
        QCOMPARE(w.Cell(2, 5), QColor(200, 200, 200));
        QCOMPARE(Files(f.folder), before);
        // The measured host comes back first when the window is opened for it again.
        w.window.SetMeasuredHost(kHost);
        QCOMPARE(hosts->currentText(), kHost);
        QCOMPARE(w.window.Host(), kHost);
    }

    // A window opened again keeps the range and colouring the closed one had.
    void ReopeningKeepsRangeAndColouring() {
        Folder f;
        FakeClock clock;
        clock.now = QDateTime(kToday, QTime(18, 0));
        HistoryLauncher launcher(
            f.folder.Path(), [] { return kHost; }, clock);
        launcher.Open();
        QPointer<HistoryWindow> first = launcher.Window();
        QVERIFY(first);
        first->RangeChoice()->setCurrentIndex(0); // 7 days
        first->MedianChoice()->click();
        first->close();
        QTRY_VERIFY(!first);
        launcher.Open();
        HistoryWindow* again = launcher.Window();
        QVERIFY(again);
        QCOMPARE(again->RangeDays(), 7);
        QCOMPARE(again->RangeChoice()->currentText(), QStringLiteral("7 Tage"));
        QVERIFY(again->MedianChoice()->isChecked());
        QCOMPARE(again->Heatmap().Colouring(), HeatmapColouring::Median);
        QCOMPARE(again->Heatmap().Rows(), 7);
    }

    // The calendar is German and starts on Monday whatever the locale.
    void CalendarStartsOnMonday() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Folder f;
        HistoryStore store(f.folder.Path());
        Window w(f, store);
        QCalendarWidget* calendar = w.window.DayView().DateField()->calendarWidget();
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->locale().language(), QLocale::German);
        QLocale::setDefault(QLocale::c());
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
