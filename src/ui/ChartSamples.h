// The day's samples behind the chart: fed by every recorded sample, and at start filled from
// today's log file, whose rows are then drawn as their bars. The readout asks it for figures.
// Everything here runs on the window's thread; only the file is read on a thread of its own.
#pragma once

#include "common/Clock.h"
#include "history/DayLogLoader.h"
#include "history/DaySampleSet.h"

#include <QObject>
#include <functional>

class DayChart;
class DrawingSurface;

class ChartSamples final : public QObject {
    Q_OBJECT
public:
    // dayLogPath gives the path of the stored host's log file for a day (the log's own naming).
    ChartSamples(DayChart& chart, DrawingSurface& canvas, std::function<QString(QDate)> dayLogPath,
                 const Clock& clock, QObject* parent = nullptr);

    // Reads today's log file off the window's thread; when it is read, every row becomes its
    // bar in the file's order, the samples recorded meanwhile are drawn again over them, and
    // the grid once at the end. Call after the chart's axes are drawn.
    void RedrawToday();
    bool IsRedrawing() const { return loader_.IsReading(); }

    // Today's samples: the file's rows and every sample recorded since; empty after midnight
    // until the new day's first sample.
    const DaySampleSet& Today();

signals:
    // Today's file is drawn (rows: the file's rows drawn as bars).
    void Redrawn(qint64 rows);

private:
    void Record(const QDateTime& time, qint32 intervalSeconds, qint32 ms);
    void DrawReading(DayLogReading reading);

    DayChart& chart_;
    DrawingSurface& canvas_;
    std::function<QString(QDate)> dayLogPath_;
    const Clock& clock_;
    DaySampleSet today_;
    DayLogLoader loader_;
};
