// The day chart on real surfaces: bars, grid and labels checked pixel by pixel, and every
// sample passed on to the log between bar and grid.
#include "FakeClock.h"
#include "TempFolder.h"
#include "results/DayChart.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

// The canvas is 533 x 177 pixels for 86400 s across and 1000 ms up.
int ColumnOf(int seconds) {
    return seconds * 533 / 86400;
}
int RowOf(int ms) {
    return (1000 - ms) * 177 / 1000;
}

bool HasInk(const QImage& image, const QRect& area, const QColor& background) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TestDayChart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void SecondsOfDay_data();
    void SecondsOfDay();
    void Bars_data();
    void Bars();
    void GridLinesLieOverABar();
    void LastBarOfTheDayIsCutAtTheRightEdge();
    void LogIsWrittenAfterTheBarBeforeTheGrid();
    void SamplesReachTheLog_data();
    void SamplesReachTheLog();
    void LabelsAreDrawn();
    void BarRedrawsOnlyItsPixels_data();
    void BarRedrawsOnlyItsPixels();
    void ASecondLikeTheLastChangesNoPixel_data();
    void ASecondLikeTheLastChangesNoPixel();

private:
    QColor CanvasAt(int x, int y) const { return surfaces_->canvas.Image().pixelColor(x, y); }
    QByteArray LastLogRow() const;

    std::unique_ptr<TempFolder> folder_;
    MonitorState state_;
    FakeClock clock_;
    std::function<void()> onLog_; // runs when the log looks for its folder
    std::unique_ptr<PingLog> log_;
    std::unique_ptr<DayChartSurfaces> surfaces_;
    std::unique_ptr<DayChart> chart_;
};

void TestDayChart::init() {
    folder_ = std::make_unique<TempFolder>();
    state_.HostName = QStringLiteral("router");
    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(12, 0, 1));
    onLog_ = nullptr;
    log_ = std::make_unique<PingLog>(state_, clock_, [this] {
        if (onLog_) {
            onLog_();
        }
        return folder_->Path();
    });
    surfaces_ = std::make_unique<DayChartSurfaces>();
    chart_ = std::make_unique<DayChart>(surfaces_->labelFrame, surfaces_->canvas, *log_);
    chart_->DrawChartAxes();
}

void TestDayChart::cleanup() {
    chart_.reset();
    surfaces_.reset();
    log_.reset();
    folder_.reset();
}

QByteArray TestDayChart::LastLogRow() const {
    QFile file(folder_->File("ROUTER@2001.03.05-PINGPROTOKOLL.CSV"));
    if (!file.open(QIODevice::ReadOnly)) {
        return "<no log>";
    }
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return lines.last().trimmed();
}

void TestDayChart::SecondsOfDay_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("seconds");
    QTest::newRow("midnight") << QDateTime(QDate(2001, 3, 5), QTime(0, 0)) << 0;
    QTest::newRow("morning") << QDateTime(QDate(2001, 3, 5), QTime(10, 15)) << 36900;
    QTest::newRow("last second") << QDateTime(QDate(2001, 3, 5), QTime(23, 59, 59)) << 86399;
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2001, 3, 5), QTime(12, 0, 0, 999)) << 43200;
    QTest::newRow("date ignored") << QDateTime(QDate(1999, 12, 31), QTime(12, 0, 0)) << 43200;
    QTest::newRow("invalid time") << QDateTime() << 0;
}

void TestDayChart::SecondsOfDay() {
    QFETCH(QDateTime, time);
    QFETCH(int, seconds);
    QCOMPARE(DayChart::SecondsOfDay(time), seconds);
}

// Each bar is probed inside, beside it and above it, away from grid lines.
void TestDayChart::Bars_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QPoint>("outside");

    const int noon = ColumnOf(43200); // 266
    QTest::newRow("500 ms at noon for 30 min")
        << QTime(12, 0) << 1800 << 500 << QPoint(noon + 4, 150) << QColor(128, 127, 50)
        << QPoint(noon + 4, RowOf(500) - 1);
    QTest::newRow("500 ms at noon starts at the noon column")
        << QTime(12, 0) << 1800 << 500 << QPoint(noon + 1, 150) << QColor(128, 127, 50)
        << QPoint(noon - 1, 150);
    QTest::newRow("500 ms bar ends where the interval ends")
        << QTime(12, 0) << 1800 << 500 << QPoint(ColumnOf(45000), 150) << QColor(128, 127, 50)
        << QPoint(ColumnOf(45000) + 1, 150);
    QTest::newRow("failure is blue, from the bottom")
        << QTime(6, 10) << 1800 << -1 << QPoint(140, 176) << kBlue << QPoint(135, 176);
    QTest::newRow("failure is blue, up to the top")
        << QTime(6, 10) << 1800 << -1 << QPoint(140, 0) << kBlue << QPoint(150, 0);
    QTest::newRow("125 ms") << QTime(6, 10) << 1800 << 125 << QPoint(140, 170)
                            << QColor(32, 223, 50) << QPoint(140, RowOf(125) - 1);
    QTest::newRow("0 ms shows along the bottom edge")
        << QTime(3, 10) << 60 << 0 << QPoint(ColumnOf(11400), 176) << QColor(0, 255, 50)
        << QPoint(ColumnOf(11400), 175);
    QTest::newRow("1 s bar is still one pixel wide")
        << QTime(8, 20) << 1 << 750 << QPoint(ColumnOf(30000), 100) << QColor(192, 63, 50)
        << QPoint(ColumnOf(30000) + 1, 100);
    QTest::newRow("1200 ms is capped at the top, end colour")
        << QTime(16, 40) << 1800 << 1200 << QPoint(375, 0) << QColor(255, 0, 50)
        << QPoint(ColumnOf(60000) - 1, 0);
    QTest::newRow("1000 ms takes the end colour")
        << QTime(16, 40) << 1800 << 1000 << QPoint(375, 1) << QColor(255, 0, 50)
        << QPoint(ColumnOf(61800) + 1, 1);
    QTest::newRow("midnight starts at the left edge")
        << QTime(0, 0) << 60 << 300 << QPoint(0, 150) << QColor(76, 179, 50) << QPoint(1, 150);
}

void TestDayChart::Bars() {
    QFETCH(QTime, time);
    QFETCH(int, interval);
    QFETCH(int, ms);
    QFETCH(QPoint, inside);
    QFETCH(QColor, colour);
    QFETCH(QPoint, outside);
    QCOMPARE(CanvasAt(inside.x(), inside.y()), kWhite);
    chart_->RecordSample(QDateTime(QDate(2001, 3, 5), time), interval, ms);
    QCOMPARE(CanvasAt(inside.x(), inside.y()), colour);
    QCOMPARE(CanvasAt(outside.x(), outside.y()), kWhite);
}

// A blue bar over the whole day: every hour line and the three millisecond lines stay black,
// from end to end (no bar colour at the top of an hour line).
void TestDayChart::GridLinesLieOverABar() {
    chart_->RecordSample(QDateTime(QDate(2001, 3, 5), QTime(0, 0)), 86400, -1);
    for (int h = 1; h <= 23; ++h) {
        for (int y = 0; y <= 176; ++y)
            QVERIFY2(CanvasAt(ColumnOf(3600 * h), y) == kBlack,
                     qPrintable(QStringLiteral("hour line %1, row %2").arg(h).arg(y)));
        QCOMPARE(CanvasAt(ColumnOf(3600 * h) + 1, 10), kBlue);
    }
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(CanvasAt(5, RowOf(250 * k)), kBlack);
        QCOMPARE(CanvasAt(530, RowOf(250 * k)), kBlack);
        QCOMPARE(CanvasAt(5, RowOf(250 * k) + 1), kBlue);
    }
    // No lines on the edges (0 h, 24 h, 0 ms, 1000 ms).
    QCOMPARE(CanvasAt(0, 10), kBlue);
    QCOMPARE(CanvasAt(532, 10), kBlue);
    QCOMPARE(CanvasAt(5, 0), kBlue);
    QCOMPARE(CanvasAt(5, 176), kBlue);
}

void TestDayChart::LastBarOfTheDayIsCutAtTheRightEdge() {
    chart_->RecordSample(QDateTime(QDate(2001, 3, 5), QTime(23, 59, 59)), 1800, 400);
    QCOMPARE(CanvasAt(532, 150), QColor(102, 153, 50));
    QCOMPARE(CanvasAt(531, 150), kWhite);
    for (int x = 0; x < 20; ++x) {
        QCOMPARE(CanvasAt(x, 150), kWhite); // nothing comes back at the left
    }
}

void TestDayChart::LogIsWrittenAfterTheBarBeforeTheGrid() {
    const int noon = ColumnOf(43200); // where the 12 h line lies
    QColor onGridLine;
    QColor insideBar;
    onLog_ = [&] {
        onGridLine = CanvasAt(noon, 150);
        insideBar = CanvasAt(noon + 4, 150);
    };
    chart_->RecordSample(QDateTime(QDate(2001, 3, 5), QTime(12, 0)), 1800, 500);
    QCOMPARE(insideBar, QColor(128, 127, 50));
    QCOMPARE(onGridLine, QColor(128, 127, 50));
    QCOMPARE(CanvasAt(noon, 150), kBlack);
}

void TestDayChart::SamplesReachTheLog_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QByteArray>("fields"); // fields 2 to 4 of the row
    QTest::newRow("reply") << QTime(10, 15) << 60 << 23 << QByteArray(",36900,60,23");
    QTest::newRow("failed echo") << QTime(12, 0) << 60 << -1 << QByteArray(",43200,60,1000");
    QTest::newRow("above the top") << QTime(12, 0) << 5 << 1500 << QByteArray(",43200,5,1000");
    QTest::newRow("zero") << QTime(0, 0) << 1 << 0 << QByteArray(",0,1,0");
    QTest::newRow("last second") << QTime(23, 59, 59) << 1800 << 7 << QByteArray(",86399,1800,7");
}

void TestDayChart::SamplesReachTheLog() {
    QFETCH(QTime, time);
    QFETCH(int, interval);
    QFETCH(int, ms);
    QFETCH(QByteArray, fields);
    chart_->RecordSample(QDateTime(QDate(2001, 3, 5), time), interval, ms);
    const QByteArray row = LastLogRow();
    QVERIFY2(row.endsWith(fields), row);
    QCOMPARE(row.count(','), 3);
}

// The labels "1000" top left and "0 h" bottom left are there; the middle stays empty.
void TestDayChart::LabelsAreDrawn() {
    const QImage& frame = surfaces_->labelFrame.Image();
    const QColor background = surfaces_->labelFrame.BackColor();
    QVERIFY(HasInk(frame, QRect(0, 0, 30, 12), background));     // " 1000 "
    QVERIFY(HasInk(frame, QRect(0, 175, 16, 12), background));   // " 0  ms"
    QVERIFY(HasInk(frame, QRect(16, 186, 24, 14), background));  // " 0 h"
    QVERIFY(HasInk(frame, QRect(520, 186, 40, 14), background)); // " 23 "
    QVERIFY(!HasInk(frame, QRect(100, 20, 400, 140), background));
}

void TestDayChart::BarRedrawsOnlyItsPixels_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("ratio");
    QTest::newRow("1 s bar between hour lines") << QTime(9, 30, 7) << 1 << 120 << 1.0;
    QTest::newRow("bar on the 12 h line") << QTime(11, 59, 0) << 300 << 600 << 1.0;
    QTest::newRow("failure across an hour line") << QTime(13, 50) << 1800 << -1 << 1.0;
    QTest::newRow("0 ms bar") << QTime(2, 10, 1) << 60 << 0 << 1.0;
    QTest::newRow("bar hidden under the 2 h line") << QTime(2, 0, 1) << 60 << 0 << 1.0;
    QTest::newRow("cut at the right edge") << QTime(23, 59, 59) << 1800 << 400 << 1.0;
    QTest::newRow("first second of the day") << QTime(0, 0) << 1 << 999 << 1.0;
    QTest::newRow("dense screen") << QTime(17, 0, 3) << 900 << 250 << 1.5;
}

// A recorded sample redraws the grid only over its bar and names just the bar's pixels as
// changed; the picture is still pixel for pixel the one a whole grid over the bar gives, and
// nothing outside the bar moves.
void TestDayChart::BarRedrawsOnlyItsPixels() {
    QFETCH(QTime, time);
    QFETCH(int, interval);
    QFETCH(int, ms);
    QFETCH(double, ratio);
    // The chart under test and a reference that draws the bar and then the whole grid.
    DayChartSurfaces ours;
    DayChartSurfaces reference;
    for (DayChartSurfaces* surfaces : {&ours, &reference}) {
        surfaces->labelFrame.SetPixelRatio(ratio);
        surfaces->canvas.SetPixelRatio(ratio);
    }
    DayChart chart(ours.labelFrame, ours.canvas, *log_);
    DayChart referenceChart(reference.labelFrame, reference.canvas, *log_);
    chart.DrawChartAxes();
    referenceChart.DrawChartAxes();
    // Earlier bars of the day under and over the one to come.
    const QDate day(2001, 3, 5);
    const QList<std::tuple<QTime, int, int>> earlier = {
        {QTime(9, 0), 3600, 800}, {QTime(11, 58), 600, -1}, {QTime(23, 0), 3600, 100}};
    for (const auto& [at, seconds, value] : earlier) {
        chart.RecordSample(QDateTime(day, at), seconds, value);
        referenceChart.DrawBar(DayChart::SecondsOfDay(at), seconds, value);
        referenceChart.DrawChartGrid();
    }
    QCOMPARE(ours.canvas.Image(), reference.canvas.Image());

    const QImage before = ours.canvas.Image().copy();
    (void)ours.canvas.TakeChangedRect();
    QSignalSpy changes(&ours.canvas, &DrawingSurface::Changed);
    chart.RecordSample(QDateTime(day, time), interval, ms);
    referenceChart.DrawBar(DayChart::SecondsOfDay(time), interval, ms);
    referenceChart.DrawChartGrid();
    const QImage& after = ours.canvas.Image();
    QCOMPARE(after, reference.canvas.Image());
    QCOMPARE(changes.count(), 1);

    // The bar in device pixels, as the scale puts it: its columns...
    const int width = after.width();
    const int height = after.height();
    const int seconds = DayChart::SecondsOfDay(time);
    const int left = int(std::floor(double(seconds) * width / 86400));
    const int right = std::min(
        width - 1, std::max(left, int(std::ceil(double(seconds + interval) * width / 86400)) - 1));
    // ...and its rows: from the value's height (a failure or a value over the top reaches the top)
    // down to the bottom edge.
    const double top = ours.canvas.ScaleTop();
    const double shown = ms < 0 ? top : std::min(double(ms), top);
    const int barTop = std::clamp(int(std::floor((top - shown) / top * height)), 0, height - 1);
    const QRect barPixels(QPoint(left, barTop), QPoint(right, height - 1));
    // What the canvas names as changed: every changed pixel, and nothing outside the bar.
    const QRect changed = ours.canvas.TakeChangedRect();
    const QRect changedDevice(
        QPoint(int(std::floor(changed.left() * ratio)), int(std::floor(changed.top() * ratio))),
        QPoint(int(std::ceil((changed.right() + 1) * ratio)) - 1,
               int(std::ceil((changed.bottom() + 1) * ratio)) - 1));
    QRect differs;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (after.pixel(x, y) != before.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    const auto text = [](const QRect& r) {
        return QStringLiteral("(%1,%2)-(%3,%4)")
            .arg(r.left())
            .arg(r.top())
            .arg(r.right())
            .arg(r.bottom());
    };
    QVERIFY2(differs.isEmpty() || changedDevice.contains(differs),
             qPrintable(text(differs) + QStringLiteral(" not in ") + text(changedDevice)));
    // At a fractional ratio the rounding to layout pixels may add one device pixel each side;
    // the bar's top edge may round either way.
    const QRect allowed =
        ratio == 1.0 ? barPixels.adjusted(0, -1, 0, 0) : barPixels.adjusted(-1, -1, 1, 0);
    QVERIFY2(changedDevice.isEmpty() || allowed.contains(changedDevice),
             qPrintable(text(changedDevice) + QStringLiteral(" not in ") + text(allowed)));
    int outsideChanged = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!allowed.contains(x, y) && after.pixel(x, y) != before.pixel(x, y))
                ++outsideChanged;
    QCOMPARE(outsideChanged, 0);
    QVERIFY(ours.canvas.TakeChangedRect().isEmpty()); // taken: nothing more to repaint
}

// At 1 s a bar is a fifth of a pixel wide: the next second's bar lands on the same pixels. With
// the same round trip nothing changes and nothing is named for a repaint (the row is still
// written); another round trip or a failure changes the pixels and names them.
void TestDayChart::ASecondLikeTheLastChangesNoPixel_data() {
    QTest::addColumn<QTime>("at");
    QTest::addColumn<int>("nextMs");
    QTest::addColumn<bool>("changes");
    QTest::newRow("the same round trip") << QTime(9, 30, 7) << 120 << false;
    QTest::newRow("a longer one") << QTime(9, 30, 7) << 300 << true;
    QTest::newRow("a shorter one, another colour") << QTime(9, 30, 7) << 40 << true;
    QTest::newRow("a failure") << QTime(9, 30, 7) << -1 << true;
    // The 2 h line's pixel column: the grid puts back every pixel the bar covered.
    QTest::newRow("under an hour line, a longer one") << QTime(2, 0, 1) << 300 << false;
    QTest::newRow("under an hour line, a failure") << QTime(2, 0, 1) << -1 << false;
}

void TestDayChart::ASecondLikeTheLastChangesNoPixel() {
    QFETCH(QTime, at);
    QFETCH(int, nextMs);
    QFETCH(bool, changes);
    const QDate day(2001, 3, 5);
    clock_.now = QDateTime(day, at);
    chart_->RecordSample(clock_.now, 1, 120);
    (void)surfaces_->canvas.TakeChangedRect();
    const QImage before = surfaces_->canvas.Image().copy();

    clock_.now = clock_.now.addSecs(1);
    chart_->RecordSample(clock_.now, 1, nextMs);
    QCOMPARE(surfaces_->canvas.Image() != before, changes);
    QCOMPARE(!surfaces_->canvas.TakeChangedRect().isEmpty(), changes);
    const QByteArray second = QByteArray::number(DayChart::SecondsOfDay(clock_.now));
    QVERIFY2(LastLogRow().contains("," + second + ",1,"), LastLogRow().constData());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestDayChart)
#include "test_day_chart.moc"
