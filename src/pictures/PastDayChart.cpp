/*
 * Wraps a DayChart around its own pair of surfaces so that a stored day can be redrawn apart from
 * the live chart. The constructor sets the pixel ratio and text colour, Draw replays every sample
 * as a bar with signals blocked, and Composed flattens frame and canvas into one image.
 */
#include "PastDayChart.h"

#include <QPainter>
#include <QSignalBlocker>

PastDayChart::PastDayChart(QColor frame, QColor frameText, QColor canvas, QColor canvasText,
                           double ratio)
    : surfaces_(frame, canvas, canvasText),
      unusedLog_(unusedState_, unusedClock_, [] { return QString(); }),
      chart_(surfaces_.labelFrame, surfaces_.canvas, unusedLog_) {
    surfaces_.labelFrame.SetPixelRatio(ratio);
    surfaces_.canvas.SetPixelRatio(ratio);
    surfaces_.labelFrame.SetForeColor(frameText);
}

void PastDayChart::Draw(const DaySampleSet& day) {
    {
        // One repaint for the whole day instead of one per bar.
        const QSignalBlocker quietFrame(&surfaces_.labelFrame);
        const QSignalBlocker quietCanvas(&surfaces_.canvas);
        surfaces_.labelFrame.Clear();
        surfaces_.canvas.Clear();
        chart_.DrawChartAxes();
        for (const DaySample& sample : day.Samples())
            chart_.DrawBar(qint32(sample.secondsOfDay), sample.intervalSeconds,
                           sample.Failed() ? -1 : qint32(sample.loggedMs));
        chart_.DrawChartGrid();
    }
    // Emitted after the blockers' scope has closed, because inside it these signals would be
    // blocked too.
    emit surfaces_.labelFrame.Changed();
    emit surfaces_.canvas.Changed();
}

QImage PastDayChart::Composed() const {
    QImage whole = surfaces_.labelFrame.Image().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&whole);
    // The canvas is painted at kCanvasPosition onto an RGB32 copy of the frame.
    painter.drawImage(kCanvasPosition, surfaces_.canvas.Image());
    return whole;
}
