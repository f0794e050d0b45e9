// The heatmap's real pixels for a small model: each cell in the colour of its hour's loss or
// median round trip, grey where nothing was measured or the day has no file, blue for an hour
// without a reply (median colouring), the legend's ends; the tool tip of a cell and a click on
// a row giving its day.
#include "ui/HourHeatmap.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

const QDate kFirst(2001, 3, 5); // a Monday

RoundTripFigures Hour(qint64 measurements, qint64 failures, double medianMs) {
    RoundTripFigures f;
    f.measurements = measurements;
    f.failures = failures;
    f.lossPercent = measurements ? 100.0 * double(failures) / double(measurements) : 0.0;
    if (f.Replies() > 0) {
        f.leastMs = qint32(medianMs) / 2;
        f.medianMs = medianMs;
        f.meanMs = medianMs;
        f.largestMs = qint32(medianMs) * 2;
    }
    return f;
}

// Three rows: the first day with a good hour 0, a dead hour 1 and nothing at hour 2; the
// second day without a file; the third day with 5 % loss at hour 5 and a slow hour 6.
std::vector<DayHourFigures> Model() {
    DayHourFigures first;
    first.day = kFirst;
    first.hours[0] = Hour(10, 0, 20);
    first.hours[1] = Hour(10, 10, 0);
    DayHourFigures third;
    third.day = kFirst.addDays(2);
    third.hours[5] = Hour(20, 1, 50);
    third.hours[6] = Hour(4, 0, 1000);
    return {first, third};
}

struct Shown {
    Shown() {
        heatmap.resize(640, 300);
        heatmap.SetDays(kFirst, kFirst.addDays(2), Model());
    }
    QRgb At(int row, int hour) {
        const QRect cell = heatmap.CellRect(row, hour);
        return heatmap.grab().toImage().pixel(cell.center());
    }
    HourHeatmap heatmap;
};

} // namespace

class TestHourHeatmap : public QObject {
    Q_OBJECT
private slots:
    void CellColours_data() {
        QTest::addColumn<HeatmapColouring>("colouring");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QColor>("colour");
        const auto loss = HeatmapColouring::Loss;
        const auto median = HeatmapColouring::Median;
        QTest::newRow("no loss is green") << loss << 0 << 0 << QColor(40, 170, 70);
        QTest::newRow("all failed is red") << loss << 0 << 1 << QColor(200, 20, 20);
        QTest::newRow("nothing measured is grey") << loss << 0 << 2 << QColor(200, 200, 200);
        QTest::newRow("day without file is grey") << loss << 1 << 0 << QColor(200, 200, 200);
        QTest::newRow("5 % loss is yellow") << loss << 2 << 5 << QColor(250, 210, 40);
        QTest::newRow("20 ms median") << median << 0 << 0 << QColor(124, 186, 58);
        QTest::newRow("no reply is blue") << median << 0 << 1 << QColor(0, 0, 255);
        QTest::newRow("median: nothing is grey") << median << 0 << 2 << QColor(200, 200, 200);
        QTest::newRow("50 ms median is yellow") << median << 2 << 5 << QColor(250, 210, 40);
        QTest::newRow("1000 ms median is red") << median << 2 << 6 << QColor(200, 20, 20);
        QTest::newRow("median: no file is grey") << median << 1 << 23 << QColor(200, 200, 200);
    }
    void CellColours() {
        QFETCH(HeatmapColouring, colouring);
        QFETCH(int, row);
        QFETCH(int, hour);
        QFETCH(QColor, colour);
        Shown shown;
        shown.heatmap.SetColouring(colouring);
        QCOMPARE(QColor(shown.At(row, hour)), colour);
    }

    void CellsTileTheAreaAndGrowWithTheWidget() {
        Shown shown;
        const QRect small = shown.heatmap.CellRect(2, 23);
        QCOMPARE(shown.heatmap.CellRect(0, 1).left(), shown.heatmap.CellRect(0, 0).right() + 1);
        QCOMPARE(shown.heatmap.CellRect(1, 0).top(), shown.heatmap.CellRect(0, 0).bottom() + 1);
        shown.heatmap.resize(1200, 700);
        const QRect large = shown.heatmap.CellRect(2, 23);
        QVERIFY(large.width() > small.width() && large.height() > small.height());
        QVERIFY(large.right() < 1200 && large.bottom() < 700);
        QCOMPARE(QColor(shown.At(2, 5)), QColor(250, 210, 40));
    }

    void Legend_data() {
        QTest::addColumn<HeatmapColouring>("colouring");
        QTest::newRow("loss") << HeatmapColouring::Loss;
        QTest::newRow("median") << HeatmapColouring::Median;
    }
    void Legend() {
        QFETCH(HeatmapColouring, colouring);
        Shown shown;
        shown.heatmap.SetColouring(colouring);
        const QImage image = shown.heatmap.grab().toImage();
        const QRect bar = shown.heatmap.LegendBar();
        QVERIFY(bar.bottom() < shown.heatmap.height());
        QVERIFY(bar.top() > shown.heatmap.CellRect(2, 0).bottom());
        const int y = bar.center().y();
        QCOMPARE(QColor(image.pixel(bar.left(), y)), QColor(40, 170, 70));
        QCOMPARE(QColor(image.pixel(bar.right(), y)), QColor(200, 20, 20));
        // The stops evenly spaced: the second (yellow) at a third of the bar, give or take the
        // rounding of that pixel.
        const QColor third(image.pixel(bar.left() + (bar.width() - 1) / 3, y));
        QVERIFY2(std::abs(third.red() - 250) <= 3 && std::abs(third.green() - 210) <= 3 &&
                     std::abs(third.blue() - 40) <= 3,
                 qPrintable(third.name()));
        // The grey swatch right of the bar.
        bool grey = false;
        for (int x = bar.right() + 1; x < image.width(); ++x)
            grey = grey || QColor(image.pixel(x, y)) == QColor(200, 200, 200);
        QVERIFY(grey);
    }

    void HoverText() {
        Shown shown;
        const QPoint dead = shown.heatmap.CellRect(0, 1).center();
        QCOMPARE(shown.heatmap.TextAt(dead).section('\n', 0, 1),
                 QStringLiteral("Mo. 05.03.2001, 1–2 Uhr\n"
                                "Messungen: 10 · Fehlschläge: 10 · Verlust: 100,0 %"));
        QVERIFY(shown.heatmap.TextAt(dead).contains(QStringLiteral("Keine Antwort")));
        const QString slow = shown.heatmap.TextAt(shown.heatmap.CellRect(2, 5).center());
        QVERIFY2(slow.startsWith(QStringLiteral("Mi. 07.03.2001, 5–6 Uhr\n"
                                                "Messungen: 20 · Fehlschläge: 1 · Verlust: 5,0 %\n"
                                                "Antwortzeit: kleinste 25 ms · Median "
                                                "50 ms")),
                 qPrintable(slow));
        QVERIFY(shown.heatmap.TextAt(shown.heatmap.CellRect(1, 3).center())
                    .contains(QStringLiteral("keine Protokolldatei")));
        QVERIFY(shown.heatmap.TextAt(QPoint(1, 1)).isEmpty()); // the labels, not a cell

        // Through a real help event, as resting the pointer gives it.
        shown.heatmap.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.heatmap));
        QHelpEvent help(QEvent::ToolTip, dead, shown.heatmap.mapToGlobal(dead));
        QApplication::sendEvent(&shown.heatmap, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), shown.heatmap.TextAt(dead));
    }

    void ClickOnARowGivesItsDay_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hour");
        QTest::newRow("first row") << 0 << 0;
        QTest::newRow("row without file") << 1 << 12;
        QTest::newRow("last row, last hour") << 2 << 23;
    }
    void ClickOnARowGivesItsDay() {
        QFETCH(int, row);
        QFETCH(int, hour);
        Shown shown;
        QSignalSpy clicked(&shown.heatmap, &HourHeatmap::DayClicked);
        QTest::mouseClick(&shown.heatmap, Qt::LeftButton, {},
                          shown.heatmap.CellRect(row, hour).center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toDate(), kFirst.addDays(row));
        // Outside the cells nothing is asked for.
        QTest::mouseClick(&shown.heatmap, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.size(), 1);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestHourHeatmap)
#include "test_hour_heatmap.moc"
