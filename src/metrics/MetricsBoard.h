// The figures that the metrics page serves, shared between the thread that finishes
// measurements (Record, the window's thread or the headless program's main thread) and the
// thread that serves HTTP (Render). Both take one short lock; neither waits for the other's
// work.
#pragma once

#include "HostFigures.h"
#include "MetricsText.h"

#include <QByteArray>
#include <QMutex>
#include <optional>

class MetricsBoard {
public:
    // Any thread.
    void Record(const MeasurementOutcome& outcome);
    // Any thread: the line's state after a measurement (HostFigures::SetLine).
    void SetLine(LineState state, qint32 measurements, double lossRatio);
    // Any thread: one round of the path trace; the hop families appear with the first.
    void RecordPathRound(const PathRound& round);
    // Any thread: the path is no longer traced; the hop families leave the page.
    void ClearPath();
    // Any thread: a copy of the figures as they stand.
    HostFigures Figures() const;
    // Any thread: the page in the given format.
    QByteArray Render(MetricsFormat format) const;

private:
    mutable QMutex mutex_;
    HostFigures figures_;
    std::optional<HopFigures> hops_;
};
