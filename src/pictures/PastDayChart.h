// A past day's chart for the history window and the web page: its own two surfaces, drawn by
// the main window's DayChart (axes, one bar per sample in the log's order, the grid over
// them), so a day looks there exactly as it looked in the main window. Nothing is logged.
// One thread: the one that made it (the window's, or the web server's); fonts need a
// QGuiApplication.
#pragma once

#include "common/Clock.h"
#include "history/DaySampleSet.h"
#include "monitor/MonitorState.h"
#include "results/DayChart.h"
#include "results/PingLog.h"

#include <QColor>

class PastDayChart {
public:
    // The colours as the main window gives its chart (its palette's Window, WindowText, Base,
    // Text); ratio is the screen's device pixels per pixel.
    PastDayChart(QColor frame, QColor frameText, QColor canvas, QColor canvasText,
                 double ratio = 1.0);

    // Starts both pictures anew and draws the day's samples; an empty set leaves an empty chart.
    void Draw(const DaySampleSet& day);

    DrawingSurface& LabelFrame() { return surfaces_.labelFrame; }
    DrawingSurface& Canvas() { return surfaces_.canvas; }

    // Both pictures as the main window shows them: the canvas inside the label frame.
    QImage Composed() const;

private:
    DayChartSurfaces surfaces_;
    // DayChart hands recorded samples to a log; only DrawBar and the grid are used here, which
    // never write, so this log stays unused and has no folder.
    MonitorState unusedState_;
    SystemClock unusedClock_;
    PingLog unusedLog_;
    DayChart chart_;
};
