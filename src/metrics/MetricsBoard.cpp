/*
 * Keeps HostFigures and an optional HopFigures behind one mutex. Writers lock only for their
 * update, while Render copies both under the lock and formats the text outside it. hops_ exists
 * from the first RecordPathRound until ClearPath.
 */
#include "MetricsBoard.h"

void MetricsBoard::Record(const MeasurementOutcome& outcome) {
    QMutexLocker lock(&mutex_);
    figures_.Record(outcome);
}

void MetricsBoard::SetLine(LineState state, qint32 measurements, double lossRatio) {
    QMutexLocker lock(&mutex_);
    figures_.SetLine(state, measurements, lossRatio);
}

HostFigures MetricsBoard::Figures() const {
    QMutexLocker lock(&mutex_);
    return figures_;
}

void MetricsBoard::RecordPathRound(const PathRound& round) {
    QMutexLocker lock(&mutex_);
    if (!hops_)
        hops_.emplace();
    hops_->Record(round);
}

void MetricsBoard::ClearPath() {
    QMutexLocker lock(&mutex_);
    hops_.reset();
}

QByteArray MetricsBoard::Render(MetricsFormat format) const {
    // Rendered from a copy, so that a measurement never waits for the text to be written.
    std::optional<HopFigures> hops;
    HostFigures figures;
    {
        QMutexLocker lock(&mutex_);
        figures = figures_;
        hops = hops_;
    }
    return RenderMetrics(figures, format, hops ? &*hops : nullptr);
}
