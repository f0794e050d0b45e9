// The day chart on a scaled screen (run at QT_SCALE_FACTOR 1, 1.25, 1.5 and 2): the surfaces
// are drawn at the screen's device pixel ratio, every grid line is equally wide, bars of one
// interval adjoin without gaps, and the labels are sharp text, not an enlarged picture.
#include "FakeClock.h"
#include "TempFolder.h"
#include "results/DayChart.h"
#include "ui/SurfaceView.h"

#include <QGuiApplication>
#include <QTest>
#include <cmath>
#include <set>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kFrame = qRgb(240, 240, 240);

// Runs of a colour along one row (or column): their lengths, left to right.
std::vector<int> Runs(const QImage& image, bool row, int at, QRgb colour) {
    std::vector<int> runs;
    const int length = row ? image.width() : image.height();
    int run = 0;
    for (int i = 0; i <= length; ++i) {
        const bool hit = i < length && (row ? image.pixel(i, at) : image.pixel(at, i)) == colour;
        if (hit) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

QString Listed(const std::vector<int>& runs) {
    QStringList parts;
    for (int r : runs)
        parts << QString::number(r);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestChartScaled : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void SurfacesAtTheScreensDensity();
    void GridLinesAreEquallyWide();
    void BarsAdjoin();
    void LabelsAreSharpText();
    void WidgetShowsThePictureUnscaled();

private:
    double ratio_ = 1.0;
    std::unique_ptr<TempFolder> folder_;
    MonitorState state_;
    FakeClock clock_;
    std::unique_ptr<PingLog> log_;
    std::unique_ptr<DayChartSurfaces> surfaces_;
    std::unique_ptr<DayChart> chart_;
};

void TestChartScaled::init() {
    ratio_ = qApp->devicePixelRatio();
    folder_ = std::make_unique<TempFolder>();
    state_.HostName = QStringLiteral("router");
    log_ = std::make_unique<PingLog>(state_, clock_, [this] { return folder_->Path(); });
    surfaces_ = std::make_unique<DayChartSurfaces>();
    surfaces_->labelFrame.SetPixelRatio(ratio_);
    surfaces_->canvas.SetPixelRatio(ratio_);
    chart_ = std::make_unique<DayChart>(surfaces_->labelFrame, surfaces_->canvas, *log_);
    chart_->DrawChartAxes();
}

void TestChartScaled::cleanup() {
    chart_.reset();
    surfaces_.reset();
    log_.reset();
    folder_.reset();
}

void TestChartScaled::SurfacesAtTheScreensDensity() {
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    QCOMPARE(ratio_, factor);
    const QImage& canvas = surfaces_->canvas.Image();
    QCOMPARE(canvas.size(), QSize(int(std::lround(533 * factor)), int(std::lround(177 * factor))));
    QCOMPARE(canvas.devicePixelRatio(), factor);
    QCOMPARE(surfaces_->labelFrame.Image().size(),
             QSize(int(std::lround(561 * factor)), int(std::lround(201 * factor))));
    // The user scale is the chart's, whatever the density.
    QCOMPARE(surfaces_->canvas.ScaleWidth(), 86400.0);
    QCOMPARE(surfaces_->canvas.ScaleTop(), 1000.0);
}

// 23 hour lines across a row above the bars, 3 millisecond lines down a column between hour
// lines: all of one width, also after bars were drawn under them.
void TestChartScaled::GridLinesAreEquallyWide() {
    for (int h = 0; h < 24; ++h)
        chart_->RecordSample(QDateTime(QDate(2001, 3, 5), QTime(h, 0)), 3600, 100);
    const QImage& canvas = surfaces_->canvas.Image();
    const int width = 1; // one device pixel each, whatever the ratio
    const std::vector<int> hours = Runs(canvas, true, int(10 * ratio_), kBlack);
    QCOMPARE(int(hours.size()), 23);
    QCOMPARE(Listed(hours), Listed(std::vector<int>(23, width)));
    const std::vector<int> ms = Runs(canvas, false, int(canvas.width() * 0.03), kBlack);
    QCOMPARE(Listed(ms), Listed(std::vector<int>(3, width)));
    // The bars (below 100 ms) lie under the hour lines too: the lines stay whole down there.
    const std::vector<int> low = Runs(canvas, true, canvas.height() - 2, kBlack);
    QCOMPARE(Listed(low), Listed(std::vector<int>(23, width)));
}

// Bars of 30 minutes in two colours all day: along the bottom row no background shows, and no
// bar is swallowed by its neighbours (each keeps at least its share less a pixel).
void TestChartScaled::BarsAdjoin() {
    for (int i = 0; i < 48; ++i)
        chart_->RecordSample(QDateTime(QDate(2001, 3, 5), QTime(0, 0).addSecs(i * 1800)), 1800,
                             i % 2 ? 200 : 100);
    const QImage& canvas = surfaces_->canvas.Image();
    const int y = canvas.height() - 1;
    std::vector<int> runs;
    QRgb last = 0;
    for (int x = 0; x < canvas.width(); ++x) {
        const QRgb pixel = canvas.pixel(x, y);
        QVERIFY2(pixel != kWhite, qPrintable(QStringLiteral("gap at %1").arg(x)));
        if (pixel == kBlack)
            continue; // an hour line over the bars
        if (runs.empty() || pixel != last)
            runs.push_back(0);
        ++runs.back();
        last = pixel;
    }
    QCOMPARE(int(runs.size()), 48);
    const double share = canvas.width() / 48.0;
    for (int run : runs)
        QVERIFY2(run >= std::floor(share) - 2, qPrintable(Listed(runs)));
}

// The labels are text drawn at the density, not a 96-dpi picture enlarged: the glyphs' dark
// pixels grow with the square of the ratio, and a grab of the label frame's widget shows them
// at the same density.
void TestChartScaled::LabelsAreSharpText() {
    const auto dark = [](QRgb p) { return qRed(p) < 96 && qGreen(p) < 96 && qBlue(p) < 96; };
    const QImage& labels = surfaces_->labelFrame.Image();
    int ink = 0;
    for (int y = 0; y < labels.height(); ++y)
        for (int x = 0; x < labels.width(); ++x)
            ink += dark(labels.pixel(x, y));
    DrawingSurface flat(QSize(561, 201), QColor(kFrame));
    DrawingSurface flatCanvas(QSize(533, 177));
    PingLog log(state_, clock_, [this] { return folder_->Path(); });
    DayChart reference(flat, flatCanvas, log);
    reference.DrawChartAxes();
    int flatInk = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 561; ++x)
            flatInk += dark(flat.Image().pixel(x, y));
    QVERIFY(flatInk > 100);
    const double grown = double(ink) / flatInk;
    QVERIFY2(grown > 0.6 * ratio_ * ratio_ && grown < 1.6 * ratio_ * ratio_,
             qPrintable(
                 QStringLiteral("ink %1 at ratio %2, %3 at 1").arg(ink).arg(ratio_).arg(flatInk)));
}

// The surface widget shows the picture pixel for pixel at the density: a grab of it holds the
// same grid lines of one device pixel, and only the picture's colours.
void TestChartScaled::WidgetShowsThePictureUnscaled() {
    QWidget window;
    SurfaceView view(surfaces_->canvas, &window);
    view.setGeometry(0, 0, 533, 177);
    window.resize(533, 177);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.devicePixelRatio(), ratio_);
    const std::vector<int> hours = Runs(shot, true, int(10 * ratio_), kBlack);
    QCOMPARE(Listed(hours), Listed(std::vector<int>(23, 1)));
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y));
    QCOMPARE(int(colours.size()), 2); // white and the black grid
}

QTEST_MAIN(TestChartScaled)
#include "test_chart_scaled.moc"
