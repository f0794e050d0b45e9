// The day chart: one bar per measurement over the time of day (0 to 86400 s across, 0 to
// 1000 ms up), with hour and millisecond grid lines and labels. The ping cycle hands it every
// sample; it draws the bar and passes the sample on to the ping log.
#pragma once

#include "monitor/SampleRecorder.h"
#include "results/DrawingSurface.h"
#include "results/PingLog.h"

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QSize>
#include <QTime>

#include <functional>

// Where the two surfaces lie, in pixels: the label frame in the frame "Aktuelle Statistik",
// the canvas inside the label frame.
inline constexpr QPoint kLabelFramePosition{12, 16};
inline constexpr QSize kLabelFrameSize{561, 201};
inline constexpr QPoint kCanvasPosition{20, 4};
inline constexpr QSize kCanvasSize{533, 177};

inline constexpr int kChartDaySeconds = 86400;
inline constexpr int kChartTopMs = 1000;

class DayChart : public SampleRecorder {
public:
    // labelFrame carries the labels (its default twips scale is kept), canvas the bars and
    // grid; the log receives every sample.
    DayChart(DrawingSurface& labelFrame, DrawingSurface& canvas, PingLog& log);

    // Labels, the canvas's user scale and the grid; once, right after the window first shows.
    void DrawChartAxes();
    // Black lines at every full hour and at 250, 500 and 750 ms.
    void DrawChartGrid();
    // The same lines, but only their pixels inside onlyPixels (the canvas's device pixels).
    void DrawChartGrid(const QRect& onlyPixels);
    // Draws the bar of one measurement (ms -1: a failure, a full-height blue bar), appends it
    // to the log and draws the grid over it. The grid is drawn again only over the bar's pixels
    // (elsewhere it lies on the canvas already), and the canvas says Changed() once, with the
    // pixels that now look different as what changed (none when the bar lands on pixels of its
    // own colour, or under a grid line).
    void RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) override;
    // The bar of one measurement alone, as RecordSample draws it: no log row, no grid. Returns
    // the milliseconds as the log receives them (capped at the top, a failure as the top).
    qint32 DrawBar(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms);

    // Told of every recorded sample after its bar and log row (on the window's thread): the
    // measurement's time, its interval and its milliseconds as received (-1 for a failure).
    using SampleListener = std::function<void(const QDateTime&, qint32, qint32)>;
    void SetSampleListener(SampleListener listener) { sampleListener_ = std::move(listener); }

    // Whole seconds since midnight of the time of day, 0 to 86399 (0 for an invalid time).
    static qint32 SecondsOfDay(const QTime& time);
    static qint32 SecondsOfDay(const QDateTime& time);

    // The bar colour for a round-trip time not above the top value: green (0, 255, 50) for
    // 0 ms towards red, (255, 0, 50) at the top.
    static QColor BarColour(qint32 ms, float topMs);

private:
    // A measurement's bar: its corners in the canvas's scale, its colour and the milliseconds
    // the log receives.
    struct Bar {
        QPointF from;
        QPointF to;
        QColor colour;
        qint32 loggedMs;
    };
    Bar BarOf(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms) const;

    DrawingSurface& labelFrame_;
    DrawingSurface& canvas_;
    PingLog& log_;
    SampleListener sampleListener_;
};

// The two surfaces with the chart's sizes, for the window or for a standalone chart. The
// window passes its palette: the label frame in the window's face colour (QPalette::Window),
// the canvas in the text-field colours (QPalette::Base, QPalette::Text).
struct DayChartSurfaces {
    explicit DayChartSurfaces(QColor frameColour = QColor(240, 240, 240),
                              QColor canvasColour = Qt::white, QColor canvasTextColour = Qt::black)
        : labelFrame(kLabelFrameSize, frameColour), canvas(kCanvasSize, canvasColour) {
        canvas.SetForeColor(canvasTextColour);
    }
    DrawingSurface labelFrame;
    DrawingSurface canvas;
};
