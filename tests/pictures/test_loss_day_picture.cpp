// The day drawn by its loss: columns with 0, 2, 50 and 100 % loss look different (bar height
// and colour from the bottom), a column without measurements is grey, a marked stretch shows.
#include "pictures/HeatmapScale.h"
#include "pictures/LossDayPicture.h"

#include <QTest>

namespace {

// 864 columns: each covers exactly 100 seconds of the day.
constexpr int kColumns = 864;
constexpr int kSecondsPerColumn = kDaySeconds / kColumns;

QSize PictureSize() {
    const QRect probe = LossDayPicture::PlotRect(QSize(2000, 200));
    return QSize(2000 - probe.width() + kColumns, 200);
}

// Columns measured every second (40 ms, a line well above a half bar) with this many
// failures of 100.
DaySampleSet Day(const std::vector<std::pair<int, int>>& columnFailures) {
    DaySampleSet day(QDate(2026, 3, 1));
    for (const auto& [column, failures] : columnFailures)
        for (int i = 0; i < kSecondsPerColumn; ++i)
            day.Add(DaySample::FromMeasurement(column * kSecondsPerColumn + i, 1,
                                               i < failures ? -1 : 40));
    return day;
}

// How many pixels of the column, from the plot's bottom up, have the colour.
int HeightOf(const QImage& image, const QRect& plot, int column, const QColor& colour) {
    int height = 0;
    for (int y = plot.bottom(); y >= plot.top(); --y, ++height)
        if (image.pixelColor(plot.left() + column, y) != colour)
            break;
    return height;
}

} // namespace

class TestLossDayPicture : public QObject {
    Q_OBJECT
private slots:
    void LossSharesLookDifferent_data();
    void LossSharesLookDifferent();
    void UnmeasuredIsGreyAndMarkShows();
};

void TestLossDayPicture::LossSharesLookDifferent_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<double>("share"); // of the plot's height
    QTest::newRow("no loss: no bar") << 0 << 0.0;
    QTest::newRow("2 %: a thin bar") << 2 << 0.02;
    QTest::newRow("50 %: half the height") << 50 << 0.5;
    QTest::newRow("dead: the whole height") << 100 << 1.0;
}

void TestLossDayPicture::LossSharesLookDifferent() {
    QFETCH(int, failures);
    QFETCH(double, share);
    const int column = 300;
    const QImage image = LossDayPicture::Draw(Day({{column, failures}}), PictureSize());
    const QRect plot = LossDayPicture::PlotRect(image.size());
    QCOMPARE(plot.width(), kColumns);
    const QColor colour = ScaleColour(HeatmapColouring::Loss, failures);
    const int expected = failures == 0 ? 0 : std::max(2, int(std::lround(share * plot.height())));
    if (failures == 0) {
        QCOMPARE(image.pixelColor(plot.left() + column, plot.bottom()), QColor(Qt::white));
        return;
    }
    // The round-trip line may cross a bar; below it the bar is whole.
    const int height = HeightOf(image, plot, column, colour);
    if (failures == 100)
        QCOMPARE(height, expected);
    else
        QVERIFY2(height == expected,
                 qPrintable(QStringLiteral("%1 px, not %2").arg(height).arg(expected)));
    // Its neighbours were not measured: grey, not the bar's colour.
    QCOMPARE(image.pixelColor(plot.left() + column - 1, plot.bottom()), kNoMeasurementGrey);
    QCOMPARE(image.pixelColor(plot.left() + column + 1, plot.bottom()), kNoMeasurementGrey);
}

void TestLossDayPicture::UnmeasuredIsGreyAndMarkShows() {
    const DaySampleSet day = Day({{100, 2}, {300, 50}, {500, 100}});
    const QImage plain = LossDayPicture::Draw(day, PictureSize());
    const QRect plot = LossDayPicture::PlotRect(plain.size());
    // Three bars of three heights and colours: 2 %, 50 % and 100 % differ at a glance.
    const int low = HeightOf(plain, plot, 100, ScaleColour(HeatmapColouring::Loss, 2));
    const int half = HeightOf(plain, plot, 300, ScaleColour(HeatmapColouring::Loss, 50));
    const int full = HeightOf(plain, plot, 500, ScaleColour(HeatmapColouring::Loss, 100));
    QVERIFY(low >= 2 && low < half / 4);
    QVERIFY(half < full && full == plot.height());
    QVERIFY(ScaleColour(HeatmapColouring::Loss, 2) != ScaleColour(HeatmapColouring::Loss, 50));
    QCOMPARE(plain.pixelColor(plot.left() + 200, plot.top() + 5), kNoMeasurementGrey);

    // A marked stretch (columns 500 to 509): a band above the plot over exactly those columns.
    const QImage marked = LossDayPicture::Draw(
        day, PictureSize(), {}, LossDayMark{500 * kSecondsPerColumn, 510 * kSecondsPerColumn});
    QCOMPARE(marked.pixelColor(plot.left() + 500, 1), kMarkColour);
    QCOMPARE(marked.pixelColor(plot.left() + 509, 1), kMarkColour);
    QVERIFY(marked.pixelColor(plot.left() + 510, 1) != kMarkColour);
    QVERIFY(marked.pixelColor(plot.left() + 499, 1) != kMarkColour);
    QCOMPARE(plain.pixelColor(plot.left() + 500, 1), QColor(Qt::white));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestLossDayPicture)
#include "test_loss_day_picture.moc"
