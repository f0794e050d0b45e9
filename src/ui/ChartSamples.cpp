#include "ChartSamples.h"

#include "results/DayChart.h"

#include <QFileInfo>
#include <QSignalBlocker>

ChartSamples::ChartSamples(DayChart& chart, DrawingSurface& canvas,
                           std::function<QString(QDate)> dayLogPath, const Clock& clock,
                           QObject* parent)
    : QObject(parent), chart_(chart), canvas_(canvas), dayLogPath_(std::move(dayLogPath)),
      clock_(clock), today_(clock.Now().date()) {
    chart_.SetSampleListener([this](const QDateTime& time, qint32 intervalSeconds, qint32 ms) {
        Record(time, intervalSeconds, ms);
    });
}

void ChartSamples::Record(const QDateTime& time, qint32 intervalSeconds, qint32 ms) {
    // A new day starts a new set, as the log starts a new file.
    if (time.date() != today_.Day())
        today_ = DaySampleSet(time.date());
    today_.Add(DaySample::FromMeasurement(DayChart::SecondsOfDay(time), intervalSeconds, ms));
}

const DaySampleSet& ChartSamples::Today() {
    const QDate now = clock_.Now().date();
    if (now != today_.Day() && !loader_.IsReading())
        today_ = DaySampleSet(now);
    return today_;
}

void ChartSamples::RedrawToday() {
    const QDate day = clock_.Now().date();
    const QString path = dayLogPath_(day);
    if (path.isEmpty())
        return;
    // Rows appended from now on are recorded samples already: the reading stops at the size
    // the file has now, so none of them is counted twice. Both happen on this thread.
    const qint64 size = QFileInfo(path).size();
    loader_.Start(path, day, size,
                  [this](DayLogReading reading) { DrawReading(std::move(reading)); });
}

void ChartSamples::DrawReading(DayLogReading reading) {
    const qint64 rowCount = reading.samples.Size();
    {
        const std::vector<DaySample>& rows = reading.samples.Samples();
        // One repaint for the whole day instead of one per bar.
        const QSignalBlocker quiet(&canvas_);
        for (const DaySample& row : rows)
            chart_.DrawBar(qint32(row.secondsOfDay), row.intervalSeconds,
                           row.Failed() ? -1 : qint32(row.loggedMs));
        // What was recorded while the file was read came later: its bars lie on top.
        const bool sameDay = reading.samples.Day() == today_.Day();
        if (sameDay) {
            for (const DaySample& sample : today_.Samples())
                chart_.DrawBar(qint32(sample.secondsOfDay), sample.intervalSeconds,
                               sample.Failed() ? -1 : qint32(sample.loggedMs));
        }
        chart_.DrawChartGrid();
        if (sameDay) {
            DaySampleSet merged = std::move(reading.samples);
            merged.Reserve(merged.Size() + today_.Size());
            for (const DaySample& sample : today_.Samples())
                merged.Add(sample);
            today_ = std::move(merged);
        }
    }
    emit canvas_.Changed();
    emit Redrawn(rowCount);
}
