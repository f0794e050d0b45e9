#include "DayChart.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kFailureBlue(0, 0, 255);

} // namespace

DayChart::DayChart(DrawingSurface& labelFrame, DrawingSurface& canvas, PingLog& log)
    : labelFrame_(labelFrame), canvas_(canvas), log_(log) {}

void DayChart::DrawChartAxes() {
    labelFrame_.SetFont(QStringLiteral("arial"), 6);
    const double width = labelFrame_.ScaleWidth();   // twips
    const double height = labelFrame_.ScaleHeight(); // twips

    // Millisecond labels from the top (1000) down to 0.89 of the height (0).
    for (int i = 0; i <= 4; ++i) {
        labelFrame_.SetCurrentX(0);
        labelFrame_.SetCurrentY(float(i * (0.89 * height / 4)));
        labelFrame_.PrintNumber(1000 - 250 * i);
    }
    labelFrame_.PrintText(QStringLiteral(" ms"));

    // Hour labels below the canvas, one under each hour line.
    for (int i = 0; i <= 23; ++i) {
        labelFrame_.SetCurrentX(float(i * (0.95 * width / 24) + 250));
        labelFrame_.SetCurrentY(float(height - 200));
        labelFrame_.PrintNumber(i);
        if (i == 0) {
            labelFrame_.PrintText(QStringLiteral("h"));
        }
    }

    // Seconds of the day across, milliseconds upward.
    canvas_.SetScaleWidth(kChartDaySeconds);
    canvas_.SetScaleHeight(-kChartTopMs);
    canvas_.SetScaleLeft(0);
    canvas_.SetScaleTop(std::fabs(canvas_.ScaleHeight()));

    DrawChartGrid();
}

void DayChart::DrawChartGrid() {
    DrawChartGrid(canvas_.Image().rect());
}

void DayChart::DrawChartGrid(const QRect& onlyPixels) {
    for (int h = 1; h <= 23; ++h) {
        // After a bar only its pixels are drawn again: an hour line two pixels or more away
        // from them cannot touch them (the line itself clips to the pixels exactly).
        const double x = canvas_.ToPixels(QPointF(3600.0 * h, 0)).x();
        if (x < onlyPixels.left() - 2 || x > onlyPixels.right() + 2)
            continue;
        canvas_.Line(QPointF(3600.0 * h, 0), QPointF(3600.0 * h, canvas_.ScaleTop()), kBlack,
                     onlyPixels);
    }
    for (int k = 1; k <= 3; ++k) {
        canvas_.Line(QPointF(0, 250.0 * k), QPointF(kChartDaySeconds, 250.0 * k), kBlack,
                     onlyPixels);
    }
}

QColor DayChart::BarColour(qint32 ms, float topMs) {
    const float unit = topMs / 256.0f;
    // At the top value the rule gives red 256: the scale ends at (255, 0, 50).
    const int red = int(std::clamp(std::floor(ms / double(unit)), 0.0, 255.0));
    return QColor(red, 255 - red, 50);
}

void DayChart::RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) {
    const qint32 seconds = SecondsOfDay(time);
    const Bar bar = BarOf(seconds, intervalSeconds, ms);
    const QRect pixels = canvas_.BoxPixels(bar.from, bar.to).intersected(canvas_.Image().rect());
    // Under a grid line the bar's pixels are drawn over and put back by the grid: kept to tell.
    const QRect pendingBefore = canvas_.PendingChange();
    const QImage under = pixels.isEmpty() ? QImage() : canvas_.Image().copy(pixels);
    {
        // One repaint for the bar and its grid, of the bar's pixels only.
        const QSignalBlocker quiet(&canvas_);
        canvas_.Box(bar.from, bar.to, bar.colour);
        log_.AppendPingLog(seconds, intervalSeconds, bar.loggedMs);
        // Outside the bar's pixels the grid is still whole: every drawing of the canvas ends
        // with the grid over it. So the grid is drawn again only where the bar lies, and the
        // repaint covers the bar alone (a few rows on a fast network, not the column).
        if (!pixels.isEmpty())
            DrawChartGrid(pixels);
    }
    if (!pixels.isEmpty() && canvas_.PendingChange() != pendingBefore &&
        canvas_.Image().copy(pixels) == under)
        canvas_.RestorePendingChange(pendingBefore); // every pixel as it was: nothing to show
    emit canvas_.Changed();
    if (sampleListener_)
        sampleListener_(time, intervalSeconds, ms);
}

qint32 DayChart::DrawBar(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms) {
    const Bar bar = BarOf(secondsOfDay, intervalSeconds, ms);
    canvas_.Box(bar.from, bar.to, bar.colour);
    return bar.loggedMs;
}

DayChart::Bar DayChart::BarOf(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms) const {
    const float top = float(canvas_.ScaleTop());
    const qint32 topMs = qint32(std::nearbyint(top));
    QColor colour;
    if (ms < 0) {
        ms = topMs;
        colour = kFailureBlue;
    } else {
        if (top < ms) {
            ms = topMs;
        }
        colour = BarColour(ms, top);
    }
    const float x = float(secondsOfDay);
    return {QPointF(x, 0), QPointF(float(x + intervalSeconds), ms), colour, ms};
}

qint32 DayChart::SecondsOfDay(const QTime& time) {
    if (!time.isValid()) {
        return 0;
    }
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

qint32 DayChart::SecondsOfDay(const QDateTime& time) {
    return SecondsOfDay(time.time());
}
