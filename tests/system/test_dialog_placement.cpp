// Where the info dialog opens: centred with its outer size, or in the corner of a small
// screen.
#include "system/DialogPlacement.h"

#include <QtTest>

class TestDialogPlacement : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("topLeft");
        // The outer size used by most rows.
        const QSize dialog(632, 452); // 626 x 424 with a frame and a title bar
        // A screen at most 640 wide or at most 480 high puts the dialog at its top-left corner, as
        // the rows 1024 x 480 and 640 x 1024 show.
        QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << dialog << QPoint(0, 0);
        QTest::newRow("1024 x 480") << QRect(0, 0, 1024, 480) << dialog << QPoint(0, 0);
        QTest::newRow("640 x 1024") << QRect(0, 0, 640, 1024) << dialog << QPoint(0, 0);
        // Centred: x is (800 - 632) / 2 = 84 and y is (600 - 452) / 2 = 74.
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << dialog << QPoint(84, 74);
        // (801 - 626) / 2 = 87.5 and (601 - 424) / 2 = 88.5, so the half is dropped, giving 87 and
        // 88.
        QTest::newRow("odd remainder")
            << QRect(0, 0, 801, 601) << QSize(626, 424) << QPoint(87, 88);
        // (641 - 662) / 2 = -10.5 gives -10, so the half is dropped toward zero. (481 - 503) / 2
        // gives -11. The dialog may start off screen.
        QTest::newRow("641 x 481, dialog larger")
            << QRect(0, 0, 641, 481) << QSize(662, 503) << QPoint(-10, -11);
        // Offsets add to the screen's origin: 1920 + (1280 - 632) / 2 and (1024 - 452) / 2.
        QTest::newRow("second screen")
            << QRect(1920, 0, 1280, 1024) << dialog << QPoint(1920 + 324, 286);
        // The corner is the small screen's own top-left, not the desktop's.
        QTest::newRow("small second screen")
            << QRect(1920, 100, 640, 480) << dialog << QPoint(1920, 100);
    }

    void placement() {
        QFETCH(QRect, screen);
        QFETCH(QSize, outer);
        QFETCH(QPoint, topLeft);
        QCOMPARE(DialogPlacement(screen, outer), topLeft);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDialogPlacement)
#include "test_dialog_placement.moc"
