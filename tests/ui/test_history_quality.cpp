// The history window's quality part over log files: the day drawn by its loss (columns of 2 %,
// 50 % and 100 % loss with bars of their share and colour), the day's and the range's figures,
// the outage list (a gap as "nicht gemessen"), a click on an outage showing its day with the
// stretch marked, and "Bericht…" writing the range's PDF through its save dialog.
#include "FakeClock.h"
#include "TempFolder.h"
#include "history/HistoryStore.h"
#include "pictures/HeatmapScale.h"
#include "quality/LogDays.h"
#include "ui/HistoryDayView.h"
#include "ui/HistoryQualityPanel.h"
#include "ui/HistoryWindow.h"
#include "ui/LossDayView.h"
#include "ui/OutageListView.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

const QDate kToday(2001, 3, 10);
const QString kHost = QStringLiteral("router");

// Half-hour blocks at one second: 02:00 every 50th lost (2 %), 08:00 every other (50 %),
// 14:00 all (100 %: an outage); no rows from 16:00 to 17:00.
QByteArray Day() {
    QByteArray bytes = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    for (int s = 0; s < 20 * 3600; ++s) {
        if (s >= 16 * 3600 && s < 17 * 3600)
            continue;
        const int hour = s / 3600;
        const bool block = s % 3600 < 1800;
        bool failed = false;
        if (block && hour == 2)
            failed = s % 50 == 0;
        else if (block && hour == 8)
            failed = s % 2 == 0;
        else if (block && hour == 14)
            failed = true;
        bytes += QStringLiteral("12:00:00,%1,1,%2\r\n").arg(s).arg(failed ? 1000 : 30).toLatin1();
    }
    return bytes;
}

// Pixels of the bar from the plot's bottom up in the column at second s.
int BarHeight(const QImage& image, qint64 second, QColor* colour) {
    const QRect plot = LossDayPicture::PlotRect(image.size());
    const int x = plot.left() + int(second * plot.width() / kDaySeconds);
    *colour = image.pixelColor(x, plot.bottom());
    int height = 0;
    for (int y = plot.bottom(); y >= plot.top() && image.pixelColor(x, y) == *colour; --y)
        ++height;
    return height;
}

// Colours within a few steps of each other (a column's share may be a little off the block's).
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           30;
}

} // namespace

class TestHistoryQuality : public QObject {
    Q_OBJECT
private slots:
    void LossViewFiguresAndOutages();
    void ReportButtonWritesThePdf();
};

void TestHistoryQuality::LossViewFiguresAndOutages() {
    TempFolder folder;
    QVERIFY(WriteLogDay(folder.Path(), kHost, kToday, Day()));
    QVERIFY(WriteLogDay(folder.Path(), kHost, kToday.addDays(-3), LogDayBytes("0+100/1/r")));
    FakeClock clock;
    clock.now = QDateTime(kToday, QTime(20, 0));
    HistoryStore store(folder.Path());
    HistoryWindow window(store, folder.Path(), kHost, clock);
    window.resize(800, 720);
    window.show();
    HistoryQualityPanel& quality = window.Quality();
    window.findChild<QTabWidget*>()->setCurrentWidget(&quality);
    QSignalSpy loaded(&quality, &HistoryQualityPanel::RangeLoaded);
    QVERIFY(loaded.wait(10000));
    QTRY_COMPARE_WITH_TIMEOUT(quality.LossView().Samples().Size(), qsizetype(20 * 3600 - 3600),
                              10000);

    // 2 %, 50 % and 100 % look different: a low bar, a half one, a whole red column.
    const QImage picture = quality.LossView().Picture();
    const int plotHeight = LossDayPicture::PlotRect(picture.size()).height();
    QColor colour;
    const int low = BarHeight(picture, 2 * 3600 + 900, &colour);
    QVERIFY2(low >= 2 && low <= plotHeight / 20, qPrintable(QString::number(low)));
    // About 2 % (two or three of a column's measurements): near the scale's 2 %.
    QVERIFY2(Near(colour, ScaleColour(HeatmapColouring::Loss, 2.0)), qPrintable(colour.name()));
    const int half = BarHeight(picture, 8 * 3600 + 900, &colour);
    QVERIFY2(std::abs(half - plotHeight / 2) <= plotHeight / 20, qPrintable(QString::number(half)));
    QVERIFY2(Near(colour, ScaleColour(HeatmapColouring::Loss, 50.0)), qPrintable(colour.name()));
    const int full = BarHeight(picture, 14 * 3600 + 900, &colour);
    QCOMPARE(full, plotHeight);
    QCOMPARE(colour, QColor(200, 20, 20));
    BarHeight(picture, 16 * 3600 + 1800, &colour);
    QCOMPARE(colour, kNoMeasurementGrey);

    // The figures: the day's and the range's (two days with files).
    QVERIFY2(quality.DayLine().startsWith(QStringLiteral("Tag: Verfügbarkeit ")),
             qPrintable(quality.DayLine()));
    QVERIFY(quality.DayLine().contains(QStringLiteral("P95 30 ms · Jitter 0 ms")));
    QVERIFY2(quality.RangeLine().contains(QStringLiteral("Ausfälle: 1, zusammen 30 min 00 s")),
             qPrintable(quality.RangeLine()));

    // The 50 % block is a bad stretch, not an outage; the 2 % block is neither.
    QVERIFY2(quality.RangeLine().contains(QStringLiteral("Schlechte Zeiten: 1, zusammen ")),
             qPrintable(quality.RangeLine()));

    // The list: the bad stretch, the outage and the hour not measured, in time order.
    OutageListView& list = quality.Outages();
    QCOMPARE(list.topLevelItemCount(), 4); // the gap between the two days too
    QTreeWidgetItem* bad = list.topLevelItem(1);
    QVERIFY2(bad->text(0).startsWith(QStringLiteral("10.03.2001 08:00:")),
             qPrintable(bad->text(0)));
    QVERIFY2(bad->text(3).startsWith(QStringLiteral("schlecht, ")) &&
                 bad->text(3).endsWith(QStringLiteral(" % Verlust")),
             qPrintable(bad->text(3)));
    QTreeWidgetItem* outage = list.topLevelItem(2);
    QCOMPARE(outage->text(0), QStringLiteral("10.03.2001 14:00:00"));
    QCOMPARE(outage->text(1), QStringLiteral("10.03.2001 14:30:00"));
    QCOMPARE(outage->text(2), QStringLiteral("30 min 00 s"));
    QCOMPARE(outage->text(3), QStringLiteral("1800"));
    QCOMPARE(list.topLevelItem(3)->text(0), QStringLiteral("10.03.2001 16:00:00"));
    QCOMPARE(list.topLevelItem(3)->text(3), QStringLiteral("nicht gemessen"));
    QCOMPARE(list.topLevelItem(0)->text(0), QStringLiteral("07.03.2001 00:01:40"));

    // A click on the outage while another day is shown: its day comes, the stretch marked.
    window.DayView().ShowDay(kToday.addDays(-3));
    QTRY_COMPARE_WITH_TIMEOUT(quality.LossView().Samples().Day(), kToday.addDays(-3), 10000);
    list.itemClicked(outage, 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.DayView().Day(), kToday, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(quality.LossView().Samples().Day(), kToday, 10000);
    const QImage marked = quality.LossView().Picture();
    const QRect plot = LossDayPicture::PlotRect(marked.size());
    const auto x = [&](qint64 s) { return plot.left() + int(s * plot.width() / kDaySeconds); };
    QCOMPARE(marked.pixelColor(x(14 * 3600 + 900), 1), kMarkColour);
    QVERIFY(marked.pixelColor(x(13 * 3600), 1) != kMarkColour);
    QVERIFY(marked.pixelColor(x(15 * 3600), 1) != kMarkColour);
}

void TestHistoryQuality::ReportButtonWritesThePdf() {
    TempFolder folder;
    QVERIFY(WriteLogDay(folder.Path(), kHost, kToday, Day()));
    FakeClock clock;
    clock.now = QDateTime(kToday, QTime(20, 0));
    HistoryStore store(folder.Path());
    HistoryWindow window(store, folder.Path(), kHost, clock);
    window.show();
    HistoryQualityPanel& quality = window.Quality();
    QSignalSpy loaded(&quality, &HistoryQualityPanel::RangeLoaded);
    QVERIFY(loaded.wait(10000));

    // The save dialog offers "<host>-Bericht-<last day>.pdf" in the home folder (no documents
    // folder there); it is accepted as offered.
    TempFolder out;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(out.dir.path()));
    const QString pdf = out.File(QStringLiteral("router-Bericht-2001-03-10.pdf"));
    QString offered;
    // Looked for until it is open (a slow machine may take a while to show it).
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        offered = dialog->selectedFiles().value(0);
        static_cast<QDialog*>(dialog)->accept(); // as the "Speichern" button does
    });
    answer.start();
    QSignalSpy done(&quality, &HistoryQualityPanel::ReportDone);
    quality.ReportButton()->click();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().first().toString(), QString());
    QVERIFY2(offered.endsWith(QStringLiteral("/router-Bericht-2001-03-10.pdf")),
             qPrintable(offered));
    QVERIFY(quality.ReportButton()->isEnabled());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(read.contains(QStringLiteral("Zeitraum: 09.02.2001 bis 10.03.2001 (30 Tage, 1 mit "
                                          "Protokolldatei)")),
             qPrintable(read));
    QVERIFY(read.contains(QStringLiteral("10.03.2001 14:00:00")));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHistoryQuality)
#include "test_history_quality.moc"
