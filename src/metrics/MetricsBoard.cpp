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

QByteArray MetricsBoard::Render(MetricsFormat format) const {
    // Rendered from a copy, so that a measurement never waits for the text to be written.
    return RenderMetrics(Figures(), format);
}
