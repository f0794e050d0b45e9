// The day chart's canvas view on a real (offscreen) window: after a recorded sample only the
// bar's columns are repainted, and what the window shows afterwards is the surface's picture,
// pixel for pixel, as a repaint of everything would show it.
#include "FakeClock.h"
#include "TempFolder.h"
#include "results/DayChart.h"
#include "ui/SurfaceView.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

// Remembers every region the view was asked to paint.
struct PaintLog : QObject {
    QList<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// What the window shows, as the platform's screen hands it out.
QImage Shown(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestSurfaceRepaint : public QObject {
    Q_OBJECT
private slots:
    void OnlyTheBarsColumnsAreRepainted_data();
    void OnlyTheBarsColumnsAreRepainted();
};

void TestSurfaceRepaint::OnlyTheBarsColumnsAreRepainted_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QRect>("columns"); // of the 533 x 177 canvas
    QTest::newRow("1 s bar") << QTime(9, 30, 7) << 1 << 120 << QRect(211, 0, 1, 177);
    QTest::newRow("bar over the 12 h line") << QTime(11, 59) << 300 << 600 << QRect(266, 0, 2, 177);
    QTest::newRow("failure, half an hour") << QTime(13, 50) << 1800 << -1 << QRect(307, 0, 12, 177);
}

void TestSurfaceRepaint::OnlyTheBarsColumnsAreRepainted() {
    QFETCH(QTime, time);
    QFETCH(int, interval);
    QFETCH(int, ms);
    QFETCH(QRect, columns);
    TempFolder folder;
    MonitorState state;
    state.HostName = QStringLiteral("router");
    FakeClock clock;
    clock.now = QDateTime(QDate(2001, 3, 5), QTime(12, 0));
    PingLog log(state, clock, [&] { return folder.Path(); });
    DayChartSurfaces surfaces;
    DayChart chart(surfaces.labelFrame, surfaces.canvas, log);

    QWidget window;
    window.setFixedSize(kCanvasSize);
    SurfaceView view(surfaces.canvas, &window);
    view.setGeometry(QRect(QPoint(0, 0), kCanvasSize));
    chart.DrawChartAxes();
    chart.RecordSample(QDateTime(QDate(2001, 3, 5), QTime(8, 0)), 7200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(Shown(window), surfaces.canvas.Image());

    PaintLog paints;
    view.installEventFilter(&paints);
    chart.RecordSample(QDateTime(QDate(2001, 3, 5), time), interval, ms);
    QTRY_VERIFY(!paints.rects.isEmpty());
    QTest::qWait(20); // a second, needless paint would show up here
    // One paint, within the bar's columns.
    QCOMPARE(paints.rects.size(), 1);
    QVERIFY2(columns.contains(paints.rects.first()),
             qPrintable(QStringLiteral("painted from x %1, %2 wide")
                            .arg(paints.rects.first().left())
                            .arg(paints.rects.first().width())));
    // The window shows the new picture, the old pixels around the bar included.
    QCOMPARE(Shown(window), surfaces.canvas.Image());
    // A full repaint shows nothing else.
    QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), surfaces.canvas.Image());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestSurfaceRepaint)
#include "test_surface_repaint.moc"
