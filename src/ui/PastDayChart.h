// A past day's chart for the history window: its own two surfaces, drawn by the main window's
// DayChart (axes, one bar per sample in the log's order, the grid over them), so a day looks
// here exactly as it looked in the main window. Nothing is logged. Window's thread only.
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

private:
    DayChartSurfaces surfaces_;
    // DayChart hands recorded samples to a log; only DrawBar and the grid are used here, which
    // never write, so this log stays unused and has no folder.
    MonitorState unusedState_;
    SystemClock unusedClock_;
    PingLog unusedLog_;
    DayChart chart_;
};
