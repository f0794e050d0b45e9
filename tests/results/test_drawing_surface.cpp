// The drawing surface: twips and user scales, text at the writing position, lines and boxes
// in real pixels of its kept picture.
#include "results/DrawingSurface.h"

#include <QFontInfo>
#include <QLineF>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// A fresh surface is white, so these tests treat any pixel of another colour as ink.
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// The rows that hold something other than white.
QPair<int, int> InkRows(const QImage& image) {
    // Both stay -1 when no row holds ink, so a blank image gives {-1, -1}.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != kWhite) {
                if (first < 0) {
                    first = y;
                }
                last = y;
                // One non-white pixel marks the row, so the rest of the row is skipped; `last` is
                // overwritten for each inked row and ends as the lowest one.
                break;
            }
        }
    }
    return {first, last};
}

// A user scale of 10 units a pixel, y upwards from the bottom edge (as the day chart's).
void UseTenthsOfAPixel(DrawingSurface& surface) {
    // Ten units a pixel, with the top at ten times the height and a negative height: on a 10-pixel
    // surface, user y 30 lands (100 - 30) / 10 = 7 pixels down, and user x 25 lands 2.5 pixels
    // across.
    surface.SetScaleWidth(10.0 * surface.Image().width());
    surface.SetScaleHeight(-10.0 * surface.Image().height());
    surface.SetScaleTop(10.0 * surface.Image().height());
}

// An exact count lets a test pin how many pixels a drawing touched, not just that it drew
// something.
int InkCount(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) != kWhite ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// Each private slot is a QtTest test; a slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class TestDrawingSurface : public QObject {
    Q_OBJECT
private slots:
    void TwipsByDefault();
    void UserScaleWithNegativeHeight();
    void ZeroScaleIsIgnored();
    void PrintedNumberText_data();
    void PrintedNumberText();
    void PrintContinuesOnTheSameLine();
    void TextHangsBelowTheWritingPosition();
    void ArialFindsASansFont();
    void LineIsOnePixelWide();
    void LinesPaintTheSamePixelsBothWays_data();
    void LinesPaintTheSamePixelsBothWays();
    void Boxes_data();
    void Boxes();
    void BoxesFarOutsideAreCut();
    void DrawingIsAnnounced();
    void OnlyChangedPixelsAreNamed_data();
    void OnlyChangedPixelsAreNamed();
};

// Fifteen twips a pixel: 561 * 15 = 8415 and 201 * 15 = 3015, so the point (15, 30) is pixel (1,
// 2).
void TestDrawingSurface::TwipsByDefault() {
    DrawingSurface surface(QSize(561, 201));
    QCOMPARE(surface.ScaleWidth(), 8415.0);
    QCOMPARE(surface.ScaleHeight(), 3015.0);
    QCOMPARE(surface.ScaleLeft(), 0.0);
    QCOMPARE(surface.ScaleTop(), 0.0);
    QCOMPARE(surface.ToPixels(QPointF(15, 30)), QPointF(1, 2));
    QCOMPARE(surface.Image().size(), QSize(561, 201));
    QCOMPARE(surface.Image().pixelColor(0, 0), kWhite);
}

// The mapping is linear: pixel y = (y - top) / height * 177, so y 500 gives (500 - 1000) / -1000 *
// 177 = 88.5, and x 43200 gives 43200 / 86400 * 533 = 266.5.
void TestDrawingSurface::UserScaleWithNegativeHeight() {
    DrawingSurface surface(QSize(533, 177));
    surface.SetScaleWidth(86400);
    surface.SetScaleHeight(-1000);
    surface.SetScaleLeft(0);
    surface.SetScaleTop(1000);
    QCOMPARE(surface.ToPixels(QPointF(0, 1000)), QPointF(0, 0));
    QCOMPARE(surface.ToPixels(QPointF(86400, 0)), QPointF(533, 177));
    QCOMPARE(surface.ToPixels(QPointF(43200, 500)), QPointF(266.5, 88.5));
}

// A zero or NaN scale leaves the default in place, which is 10 pixels * 15 = 150 twips.
void TestDrawingSurface::ZeroScaleIsIgnored() {
    DrawingSurface surface(QSize(10, 10));
    surface.SetScaleWidth(0);
    surface.SetScaleHeight(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(surface.ScaleWidth(), 150.0);
    QCOMPARE(surface.ScaleHeight(), 150.0);
}

void TestDrawingSurface::PrintedNumberText_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    // Non-negative numbers get a leading blank, negatives keep only their minus, every number gets
    // a trailing blank, and a fraction always uses a point.
    QTest::newRow("positive") << 1000.0 << " 1000 ";
    QTest::newRow("zero") << 0.0 << " 0 ";
    QTest::newRow("negative") << -5.0 << "-5 ";
    QTest::newRow("fraction, no locale separator") << 2.5 << " 2.5 ";
    QTest::newRow("negative fraction") << -0.25 << "-0.25 ";
}

void TestDrawingSurface::PrintedNumberText() {
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(::PrintedNumberText(number), text);
}

// Two texts written one after the other look like one text written at once.
void TestDrawingSurface::PrintContinuesOnTheSameLine() {
    // Both surfaces start with the same font and the same writing position of 150 by 75 twips, so
    // any difference in their pictures comes from splitting the text alone.
    DrawingSurface pieces(QSize(200, 40));
    DrawingSurface whole(QSize(200, 40));
    for (DrawingSurface* surface : {&pieces, &whole}) {
        surface->SetFont(QStringLiteral("arial"), 12);
        surface->SetCurrentX(150);
        surface->SetCurrentY(75);
    }
    pieces.PrintText(QStringLiteral("10"));
    pieces.PrintNumber(7);
    whole.PrintText(QStringLiteral("10 7 "));
    // Without some ink, two blank pictures would compare equal and the test would pass for
    // nothing.
    QVERIFY(InkCount(whole.Image()) > 0);
    QCOMPARE(pieces.Image(), whole.Image());
    // Writing moves only the x position; y stays at the line it was written on.
    QCOMPARE(pieces.CurrentY(), 75.0);
    QCOMPARE(pieces.CurrentX(), whole.CurrentX());
    QVERIFY(pieces.CurrentX() > 150);
}

void TestDrawingSurface::TextHangsBelowTheWritingPosition() {
    DrawingSurface surface(QSize(100, 100));
    surface.SetFont(QStringLiteral("arial"), 12); // 16 pixels
    // The writing position is 40 pixels down, and the ink must begin within a few pixels below it
    // and end within the font's 16 pixels, so the text's top sits at the position.
    surface.SetCurrentY(40 * kTwipsPerPixel);
    surface.PrintText(QStringLiteral("X"));
    const auto [first, last] = InkRows(surface.Image());
    QVERIFY2(first >= 40 && first <= 45, qPrintable(QString::number(first)));
    QVERIFY2(last > first && last <= 40 + 16, qPrintable(QString::number(last)));
}

void TestDrawingSurface::ArialFindsASansFont() {
    DrawingSurface surface(QSize(10, 10));
    surface.SetFont(QStringLiteral("arial"), 6);
    // QFontInfo reports the family actually matched, which may differ from "arial"; the test only
    // logs it and requires that some family was found.
    const QString family = QFontInfo(surface.Font()).family();
    qInfo("\"arial\" is drawn with %s", qPrintable(family));
    QVERIFY(!family.isEmpty());
    QCOMPARE(surface.Font().pointSizeF(), 6.0);
}

void TestDrawingSurface::LineIsOnePixelWide() {
    // With y 15.5, the pixel row is (15.5 - 20) / -20 * 20 = 4.5, which is row 4; the line from x
    // 2 to 30 is cut at x 19, leaving 18 pixels.
    DrawingSurface surface(QSize(20, 20));
    surface.SetScaleWidth(20);
    surface.SetScaleHeight(-20);
    surface.SetScaleTop(20); // y up, one unit per pixel
    surface.Line(QPointF(2, 15.5), QPointF(30, 15.5), kBlack);
    // y 15.5 lies in the pixel row 4 (from 4 to 5 pixels down); cut at the right edge.
    for (int x = 2; x < 20; ++x) {
        QCOMPARE(surface.Image().pixelColor(x, 4), kBlack);
    }
    QCOMPARE(InkCount(surface.Image()), 18);
    // The writing position moves to the line's end even when that end lies off the surface.
    QCOMPARE(surface.CurrentX(), 30.0);
    QCOMPARE(surface.CurrentY(), 15.5);
}

void TestDrawingSurface::LinesPaintTheSamePixelsBothWays_data() {
    // On a 10 x 10 pixel surface with one unit per pixel, y down (pixel coordinates).
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("pixelCount"); // end points included
    // With both ends counted, "right" covers x 2 to 8, which is 7 pixels; "up, cut at the top"
    // keeps rows 0 to 6; in "one pixel" both ends floor to (3, 3).
    QTest::newRow("down") << QPointF(1, 0) << QPointF(1, 4) << 5;
    QTest::newRow("up") << QPointF(1, 4) << QPointF(1, 0) << 5;
    QTest::newRow("right") << QPointF(2, 3) << QPointF(8, 3) << 7;
    QTest::newRow("left") << QPointF(8, 3) << QPointF(2, 3) << 7;
    QTest::newRow("up, whole height") << QPointF(9, 9.5) << QPointF(9, 0) << 10;
    QTest::newRow("left, whole width") << QPointF(9.5, 9) << QPointF(0, 9) << 10;
    QTest::newRow("up, cut at the top") << QPointF(4, 6) << QPointF(4, -20) << 7;
    QTest::newRow("left, cut at the left") << QPointF(5, 2) << QPointF(-30, 2) << 6;
    QTest::newRow("one pixel") << QPointF(3.2, 3.7) << QPointF(3.9, 3.1) << 1;
    QTest::newRow("diagonal down right") << QPointF(0, 0) << QPointF(9, 9) << 10;
    QTest::newRow("diagonal up left") << QPointF(9, 9) << QPointF(0, 0) << 10;
    QTest::newRow("steep up right") << QPointF(2, 9) << QPointF(5, 0) << 10;
    QTest::newRow("flat up left") << QPointF(9, 5) << QPointF(0, 2) << 10;
}

void TestDrawingSurface::LinesPaintTheSamePixelsBothWays() {
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, pixelCount);
    // Each direction gets a fresh 10 x 10 surface, and a positive height with the top left at 0
    // keeps y pointing down at one unit a pixel.
    const auto draw = [](QPointF a, QPointF b) {
        DrawingSurface surface(QSize(10, 10));
        surface.SetScaleWidth(10);
        surface.SetScaleHeight(10);
        surface.Line(a, b, kBlack);
        return surface.Image();
    };
    const QImage forth = draw(from, to);
    const QImage back = draw(to, from);
    QCOMPARE(InkCount(forth), pixelCount);
    QCOMPARE(InkCount(back), pixelCount);
    // Equal counts are not enough, so every pixel of the two directions must match.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            QVERIFY2(forth.pixelColor(x, y) == back.pixelColor(x, y),
                     qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
    // Both end points, where they lie on the surface.
    for (const QPointF end : {from, to}) {
        // Flooring gives the pixel that holds the end point; ends off the surface, as in the cut
        // rows, are skipped by the `contains` check.
        const QPoint pixel(int(std::floor(end.x())), int(std::floor(end.y())));
        if (forth.rect().contains(pixel)) {
            QVERIFY2(forth.pixelColor(pixel) == kBlack,
                     qPrintable(QStringLiteral("end pixel %1,%2").arg(pixel.x()).arg(pixel.y())));
        }
    }
}

void TestDrawingSurface::Boxes_data() {
    // On a 10 x 10 pixel surface with 100 units across and 100 units up.
    QTest::addColumn<QPointF>("corner1");
    QTest::addColumn<QPointF>("corner2");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("whole pixels") << QPointF(20, 0) << QPointF(40, 30) << QRect(2, 7, 2, 3);
    QTest::newRow("corners swapped") << QPointF(40, 30) << QPointF(20, 0) << QRect(2, 7, 2, 3);
    // x 25 to 35 spans pixels 2.5 to 3.5, and y 5 to 15 spans 9.5 to 8.5 down, so columns 2 and 3
    // and rows 8 and 9 are touched.
    QTest::newRow("every touched pixel") << QPointF(25, 5) << QPointF(35, 15) << QRect(2, 8, 2, 2);
    QTest::newRow("narrower than a pixel")
        << QPointF(51, 0) << QPointF(52, 50) << QRect(5, 5, 1, 5);
    QTest::newRow("zero width") << QPointF(50, 0) << QPointF(50, 50) << QRect(5, 5, 1, 5);
    QTest::newRow("zero height on the bottom edge")
        << QPointF(30, 0) << QPointF(50, 0) << QRect(3, 9, 2, 1);
    // x 95 to 300 keeps only column 9, and y 0 to 10 is the band from 10 to 9 pixels down, which
    // is row 9.
    QTest::newRow("cut at the right edge")
        << QPointF(95, 0) << QPointF(300, 10) << QRect(9, 9, 1, 1);
    QTest::newRow("cut at the top") << QPointF(0, 90) << QPointF(10, 500) << QRect(0, 0, 1, 1);
}

void TestDrawingSurface::Boxes() {
    QFETCH(QPointF, corner1);
    QFETCH(QPointF, corner2);
    QFETCH(QRect, pixels);
    DrawingSurface surface(QSize(10, 10));
    UseTenthsOfAPixel(surface);
    surface.Box(corner1, corner2, kRed);
    // Every pixel is checked, so anything painted outside the expected rectangle fails as well.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const QColor expected = pixels.contains(x, y) ? kRed : kWhite;
            QVERIFY2(surface.Image().pixelColor(x, y) == expected,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestDrawingSurface::BoxesFarOutsideAreCut() {
    DrawingSurface surface(QSize(10, 10));
    // Corners far beyond any int must still give a box over the whole surface, while a NaN corner
    // or a line wholly to the left must draw nothing.
    surface.Box(QPointF(-1e300, -1e300), QPointF(1e300, 1e300), kRed); // covers everything
    QCOMPARE(surface.Image().pixelColor(0, 0), kRed);
    QCOMPARE(surface.Image().pixelColor(9, 9), kRed);
    DrawingSurface untouched(QSize(10, 10));
    untouched.Box(QPointF(200, 0), QPointF(300, 10), kRed); // right of the surface
    untouched.Box(QPointF(std::numeric_limits<double>::quiet_NaN(), 0), QPointF(10, 10), kRed);
    untouched.Line(QPointF(-1e300, 5), QPointF(-1e299, 5), kRed);
    QCOMPARE(InkCount(untouched.Image()), 0);
}

void TestDrawingSurface::DrawingIsAnnounced() {
    DrawingSurface surface(QSize(10, 10));
    QSignalSpy changed(&surface, &DrawingSurface::Changed);
    surface.Line(QPointF(0, 0), QPointF(15, 15), kBlack);
    surface.Box(QPointF(0, 0), QPointF(15, 15), kBlack);
    surface.PrintText(QStringLiteral("x"));
    // Each of Line, Box and PrintText announces once: three calls give three signals.
    QCOMPARE(changed.count(), 3);
}

// A box, then a second box or line over it: what TakeChangedRect names afterwards is where the
// second drawing gave a pixel another colour, nothing where it only drew what was there.
void TestDrawingSurface::OnlyChangedPixelsAreNamed_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QLineF>("corners"); // of the second box, or the line's ends
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRect>("changed");
    // The first box, red from (20, 0) to (40, 30), covers the pixels (2, 7) to (3, 9).
    QTest::newRow("the same box again") << "box" << QLineF(20, 0, 40, 30) << kRed << QRect();
    // The taller box covers rows 4 to 9, but rows 7 to 9 are already red, so only rows 4 to 6
    // change.
    QTest::newRow("a taller box of the colour")
        << "box" << QLineF(20, 0, 40, 60) << kRed << QRect(2, 4, 2, 3);
    QTest::newRow("the same box in black")
        << "box" << QLineF(20, 0, 40, 30) << kBlack << QRect(2, 7, 2, 3);
    QTest::newRow("a red line inside the box")
        << "line" << QLineF(20, 15, 30, 15) << kRed << QRect();
    // y 15 is 8.5 pixels down, giving row 8; x 20 to 90 covers columns 2 to 9, and columns 2 and 3
    // are already red.
    QTest::newRow("a red line out of the box")
        << "line" << QLineF(20, 15, 90, 15) << kRed << QRect(4, 8, 6, 1);
    // Pixel rows 10 to 1 are cut to rows 1 to 9 in column 2, and the black line changes the red
    // pixels too.
    QTest::newRow("a black line across the box")
        << "line" << QLineF(25, 0, 25, 90) << kBlack << QRect(2, 1, 1, 9);
}

void TestDrawingSurface::OnlyChangedPixelsAreNamed() {
    QFETCH(QString, shape);
    QFETCH(QLineF, corners);
    QFETCH(QColor, colour);
    QFETCH(QRect, changed);
    DrawingSurface surface(QSize(10, 10));
    UseTenthsOfAPixel(surface);
    surface.Box(QPointF(20, 0), QPointF(40, 30), kRed);
    // Taking the rectangle after the first box also clears it, so the next call names only the
    // second drawing; an empty QRect means no pixel changed.
    QCOMPARE(surface.TakeChangedRect(), QRect(2, 7, 2, 3));
    // A copy of the picture before the second drawing, compared pixel by pixel with the result
    // below.
    const QImage before = surface.Image().copy();
    if (shape == QLatin1String("box"))
        surface.Box(corners.p1(), corners.p2(), colour);
    else
        surface.Line(corners.p1(), corners.p2(), colour);
    QCOMPARE(surface.TakeChangedRect(), changed);
    // Every pixel that differs lies in what was named.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (surface.Image().pixel(x, y) != before.pixel(x, y))
                QVERIFY2(changed.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestDrawingSurface)
#include "test_drawing_surface.moc"
