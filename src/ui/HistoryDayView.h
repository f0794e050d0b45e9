// The history window's upper part: one past day. Previous / next day buttons and a date field
// with a calendar (days that have a log file are marked), the day's chart drawn by the main
// window's chart code, the day's figures below it and the readout under the pointer. The
// day's file is read off the window's thread (DayLogLoader). Window's thread only.
#pragma once

#include "history/DayLogLoader.h"
#include "history/DaySampleSet.h"
#include "pictures/PastDayChart.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class ChartReadout;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SurfaceView;

class HistoryDayView final : public QWidget {
    Q_OBJECT
public:
    // dayFilePath gives the host's log file for a day (empty: the host has no file name).
    HistoryDayView(std::function<QString(QDate)> dayFilePath, QWidget* parent = nullptr);
    ~HistoryDayView() override;

    // Shows day (a day after the last day shows the last day): the date field, the buttons, a
    // blank chart while the file is read, then the chart drawn.
    void ShowDay(QDate day);
    // Reads the shown day's file again and draws it when read, without blanking meanwhile (a
    // file that grows while the program measures).
    void Refresh();
    // The latest day there can be a file of (today): "Folgetag" and the calendar stop there.
    void SetLastDay(QDate day);
    QDate LastDay() const { return lastDay_; }
    QDate Day() const { return day_; }
    // Puts widget at the end of the row of day buttons (the window's picture button).
    void AddToDayRow(QWidget* widget);
    // Marks these days in the calendar (they have a file); earlier marks are taken away.
    void MarkDaysWithFiles(const QList<QDate>& days);
    bool IsReading() const { return loader_.IsReading(); }

    const DaySampleSet& Samples() const { return samples_; }
    QString FiguresText() const;
    // The chart as shown: the label frame with the canvas in its place.
    QImage ChartImage() const;
    DrawingSurface& Canvas() { return chart_.Canvas(); }
    SurfaceView* CanvasView() const { return canvasView_; }
    QDateEdit* DateField() const { return dateField_; }
    QPushButton* PreviousButton() const { return previous_; }
    QPushButton* NextButton() const { return next_; }
    ChartReadout& Readout() { return *readout_; }

signals:
    // The shown day's file is read and drawn (rows: the samples drawn).
    void DayDrawn(QDate day, qint64 rows);

private:
    void Read();
    void Drawn(DayLogReading reading);

    std::function<QString(QDate)> dayFilePath_;
    PastDayChart chart_;
    DaySampleSet samples_;
    QDate day_;
    QDate lastDay_;
    QList<QDate> marked_;
    DayLogLoader loader_;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QDateEdit* dateField_ = nullptr;
    QHBoxLayout* pick_ = nullptr;
    SurfaceView* frameView_ = nullptr;
    SurfaceView* canvasView_ = nullptr;
    QLabel* figures_ = nullptr;
    std::unique_ptr<ChartReadout> readout_;
};
