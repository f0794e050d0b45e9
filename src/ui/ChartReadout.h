// The readout under the pointer: resting the pointer on the chart's canvas shows a tool tip
// with the time span of the pixel column, what was measured in it and the day's figures, all
// from the day's samples (never from the picture). Lives on the window's thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ChartSamples;
class DaySampleSet;
struct RoundTripFigures;
class QWidget;

class ChartReadout final : public QObject {
    Q_OBJECT
public:
    // canvas is the widget that shows the chart's canvas, columns its width in chart columns.
    ChartReadout(QWidget& canvas, int columns, ChartSamples& samples, QObject* parent = nullptr);
    // The same readout over any day's samples (the history window's past day): day gives them
    // each time the tip is asked for.
    ChartReadout(QWidget& canvas, int columns, std::function<const DaySampleSet&()> day,
                 QObject* parent = nullptr);
    // The lines below the column's (the day's figures); by default the lines on today.
    void SetDayText(std::function<QString(const RoundTripFigures&)> dayText) {
        dayText_ = std::move(dayText);
    }

    // The tool tip's text for the column under a point of the canvas widget.
    QString TextAt(int x);
    int ColumnAt(int x) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& canvas_;
    int columns_;
    std::function<const DaySampleSet&()> day_;
    std::function<QString(const RoundTripFigures&)> dayText_;
};
