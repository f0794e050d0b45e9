// The path's timeline against its real pixels: a lost request is red in its hop's row at its
// minute (and only there), a reply is a green bar from the row's bottom whose height follows
// the one scale of all rows, a hop that never answered is a grey row, a route change is a
// violet line at its time, and a snapshot without rounds says so.
#include "pictures/PathTimelinePicture.h"

#include <QTest>

namespace {

constexpr qint64 kUntilMs = 1'780'000'000'000; // some moment; the picture shows the hour before
constexpr qint64 kMinuteMs = 60'000;
const QSize kSize(800, 200);

// Three hops measured once a minute for the hour: hop 1 answers in 1 ms, hop 2 never, hop 3 in
// 40 ms; each hop in lostMinutes[hop - 1] lost its request of that minute (minute 0 is the
// hour's first).
PathSnapshot ThreeHops(const std::vector<std::vector<int>>& lostMinutes, bool hop2Silent = true) {
    PathSnapshot snapshot;
    snapshot.host = QStringLiteral("ziel");
    snapshot.fromMs = kUntilMs - kTimelineSpanMs;
    snapshot.untilMs = kUntilMs;
    const double roundTrips[] = {1, 0, 40};
    for (int hop = 1; hop <= 3; ++hop) {
        HopRow row;
        row.hop = hop;
        row.addressText = QStringLiteral("10.99.%1.1").arg(hop);
        row.silent = hop == 2 && hop2Silent;
        snapshot.rows.push_back(row);
        HopTimeline timeline;
        timeline.hop = hop;
        for (int minute = 0; minute < 60; ++minute) {
            HopSample sample;
            sample.atMs = snapshot.fromMs + minute * kMinuteMs;
            const auto& lost = lostMinutes[std::size_t(hop - 1)];
            const bool isLost = std::find(lost.begin(), lost.end(), minute) != lost.end();
            if (!(hop == 2 && hop2Silent) && !isLost)
                sample.roundTripMs = roundTrips[hop - 1];
            timeline.samples.push_back(sample);
        }
        snapshot.timelines.push_back(timeline);
    }
    return snapshot;
}

// The middle of a minute's bar in a row: the plot spans the hour linearly from left to right.
QPoint MinuteAt(const PathTimelinePicture& picture, int row, int minute, int fromBottom = 0) {
    const QRect plot = picture.PlotRect();
    const QRect rect = picture.RowRect(row);
    const double x = plot.left() + (minute + 0.5) * plot.width() / 60.0;
    return QPoint(int(x), rect.bottom() - fromBottom);
}

QColor At(const QImage& image, QPoint point) {
    return image.pixelColor(point);
}

} // namespace

class TestPathTimelinePicture : public QObject {
    Q_OBJECT
private slots:
    void lostRequestIsRedInItsRowAtItsMinute_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("minute");
        QTest::newRow("hop 1, first minute") << 0 << 0;
        QTest::newRow("hop 1, minute 17") << 0 << 17;
        QTest::newRow("hop 3, minute 30") << 2 << 30;
        QTest::newRow("hop 3, last minute") << 2 << 59;
    }
    void lostRequestIsRedInItsRowAtItsMinute() {
        QFETCH(int, row);
        QFETCH(int, minute);
        std::vector<std::vector<int>> lost(3);
        lost[std::size_t(row)] = {minute};
        const PathSnapshot snapshot = ThreeHops(lost);
        const QImage image = PathTimelinePicture::Draw(snapshot, kSize);
        const PathTimelinePicture picture(snapshot, kSize);
        const QRect rect = picture.RowRect(row);
        // Red over the row's whole height at that minute…
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            QCOMPARE(image.pixelColor(MinuteAt(picture, row, minute).x(), y), kHopLossRed);
        // …not a minute before or after, nor in the other answering row at that minute.
        for (const int other : {minute - 1, minute + 1})
            if (other >= 0 && other < 60)
                QVERIFY(At(image, MinuteAt(picture, row, other, 0)) != kHopLossRed);
        const int otherRow = row == 0 ? 2 : 0;
        QVERIFY(At(image, MinuteAt(picture, otherRow, minute)) != kHopLossRed);
    }

    // One scale for every row: hop 3's 40 ms bar stands far higher than hop 1's 1 ms bar, which
    // is still a visible pixel; above a bar the row is background.
    void repliesAreBarsOnOneScale() {
        const PathSnapshot snapshot = ThreeHops({{}, {}, {}});
        const QImage image = PathTimelinePicture::Draw(snapshot, kSize);
        const PathTimelinePicture picture(snapshot, kSize);
        QCOMPARE(picture.ScaleTopMs(), 50.0); // a round value above 40 ms
        const auto height = [&](int row) {
            int h = 0;
            while (At(image, MinuteAt(picture, row, 20, h)) == kHopReplyGreen)
                ++h;
            return h;
        };
        const int rowHeight = picture.RowRect(0).height();
        QCOMPARE(height(0), 1);
        QVERIFY2(std::abs(height(2) - int(std::lround(40.0 / 50 * rowHeight))) <= 1,
                 qPrintable(QString::number(height(2))));
        QCOMPARE(At(image, MinuteAt(picture, 2, 20, rowHeight - 1)), QColor(Qt::white));
    }

    // A recorded minute that lost a share of its requests shows that share red from the row's
    // top above its green bar, as the live picture's single lost requests would; a clean
    // minute beside it has no red.
    void partLostMinuteIsPartlyRed() {
        PathSnapshot snapshot = ThreeHops({{}, {}, {}});
        snapshot.timelines[2].samples[30].lostShare = 0.25;
        const QImage image = PathTimelinePicture::Draw(snapshot, kSize);
        const PathTimelinePicture picture(snapshot, kSize);
        const int rowHeight = picture.RowRect(2).height();
        const int red = int(std::lround(0.25 * rowHeight));
        QCOMPARE(At(image, MinuteAt(picture, 2, 30, rowHeight - 1)), kHopLossRed);
        QCOMPARE(At(image, MinuteAt(picture, 2, 30, rowHeight - red)), kHopLossRed);
        QVERIFY(At(image, MinuteAt(picture, 2, 30, rowHeight - red - 2)) != kHopLossRed);
        QCOMPARE(At(image, MinuteAt(picture, 2, 30, 0)), kHopReplyGreen);
        QVERIFY(At(image, MinuteAt(picture, 2, 29, rowHeight - 1)) != kHopLossRed);
    }

    // A hop that never answered is grey across the hour, not red; one that lost everything but
    // is not silent (it answered before the hour) is red.
    void silentHopIsGreyNotLoss_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("silent: grey") << true << kHopSilentGrey;
        QTest::newRow("answering, all lost: red") << false << kHopLossRed;
    }
    void silentHopIsGreyNotLoss() {
        QFETCH(bool, silent);
        QFETCH(QColor, colour);
        std::vector<std::vector<int>> lost(3);
        for (int minute = 0; minute < 60; ++minute)
            lost[1].push_back(minute);
        const PathSnapshot snapshot = ThreeHops(lost, silent);
        const QImage image = PathTimelinePicture::Draw(snapshot, kSize);
        const PathTimelinePicture picture(snapshot, kSize);
        for (const int minute : {0, 25, 59})
            QCOMPARE(At(image, MinuteAt(picture, 1, minute, picture.RowRect(1).height() / 2)),
                     colour);
    }

    void routeChangeIsALineAtItsTime_data() {
        QTest::addColumn<int>("minute");
        QTest::newRow("minute 12") << 12;
        QTest::newRow("minute 45") << 45;
    }
    void routeChangeIsALineAtItsTime() {
        QFETCH(int, minute);
        PathSnapshot snapshot = ThreeHops({{}, {}, {}});
        snapshot.changes.push_back(RouteChange{snapshot.fromMs + minute * kMinuteMs, 3,
                                               QStringLiteral("10.99.3.1"),
                                               QStringLiteral("10.99.7.1")});
        const QImage image = PathTimelinePicture::Draw(snapshot, kSize);
        const PathTimelinePicture picture(snapshot, kSize);
        const QRect plot = picture.PlotRect();
        const int x = plot.left() + int(qint64(minute) * plot.width() / 60);
        // Through every row, hop 1's bars, hop 2's grey and hop 3's included.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(image.pixelColor(x, picture.RowRect(row).center().y()), kRouteChangeViolet);
        // Nowhere else across the middle of the rows.
        int violet = 0;
        for (int column = plot.left(); column <= plot.right(); ++column)
            violet +=
                image.pixelColor(column, picture.RowRect(0).center().y()) == kRouteChangeViolet;
        QCOMPARE(violet, 2);
    }

    // A longer span (a recorded day) is shown whole; a shorter one as the last hour.
    void spanIsAtLeastTheLastHour_data() {
        QTest::addColumn<qint64>("coveredMs");
        QTest::addColumn<qint64>("shownMs");
        QTest::newRow("five minutes since the start") << 5 * kMinuteMs << kTimelineSpanMs;
        QTest::newRow("a whole day") << 24 * 60 * kMinuteMs << 24 * 60 * kMinuteMs;
    }
    void spanIsAtLeastTheLastHour() {
        QFETCH(qint64, coveredMs);
        QFETCH(qint64, shownMs);
        PathSnapshot snapshot = ThreeHops({{}, {}, {}});
        snapshot.fromMs = kUntilMs - coveredMs;
        const PathTimelinePicture picture(snapshot, kSize);
        QCOMPARE(picture.UntilMs(), kUntilMs);
        QCOMPARE(picture.UntilMs() - picture.FromMs(), shownMs);
    }

    // No round yet: no rows, no legend, a sentence in the middle.
    void noRoundSaysSo() {
        const QImage image = PathTimelinePicture::Draw(PathSnapshot{}, kSize);
        int dark = 0;
        for (int y = 0; y < kSize.height(); ++y)
            for (int x = 0; x < kSize.width(); ++x)
                dark += image.pixelColor(x, y).value() < 128;
        QVERIFY(dark > 20);
        for (int y = 0; y < kSize.height() / 3; ++y)
            for (int x = 0; x < kSize.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestPathTimelinePicture)
#include "test_path_timeline_picture.moc"
