// The history window's heatmap: one row per day (oldest at the top), one column per hour, each
// cell coloured by the hour's loss or median round trip (HeatmapScale), day labels on the left,
// hour labels on top, the legend below. It grows with the window and is never less than two
// pixels a day high (a year scrolls in the window; the hour labels stay at the top of the
// visible part meanwhile). While its figures are being read, days not yet read are hatched,
// distinct from the grey of an hour without a measurement. Resting the pointer on a
// cell shows the day, the hour and its figures; a click on a row asks for that day. It shows
// figures it is given and reads nothing. Window's thread only.
#pragma once

#include "history/HourFigures.h"
#include "pictures/HeatmapPicture.h"

#include <QBrush>
#include <QDate>
#include <QWidget>
#include <map>
#include <vector>

class HourHeatmap final : public QWidget {
    Q_OBJECT
public:
    explicit HourHeatmap(QWidget* parent = nullptr);

    // The rows first to last (both included, first <= last); days missing from days are grey.
    void SetDays(QDate first, QDate last, const std::vector<DayHourFigures>& days);
    void SetColouring(HeatmapColouring colouring);
    // Days without figures show as being read (hatched) instead of without a file (grey).
    void SetLoading(bool loading);
    bool IsLoading() const { return loading_; }
    // The colour a cell shows at a point (the hatch's colour while loading).
    QBrush CellBrush(QDate day, int hour) const;
    HeatmapColouring Colouring() const { return colouring_; }

    QDate First() const { return first_; }
    int Rows() const;
    // Where the cell of a row (0 the first day) and hour lies; empty outside the rows.
    QRect CellRect(int row, int hour) const;
    // Where the legend's colour bar lies.
    QRect LegendBar() const;
    // The day of the row at a point (invalid outside the cells), and the tool tip's text there
    // (empty outside the cells).
    QDate DayAt(QPoint point) const;
    QString TextAt(QPoint point) const;

    // The whole heatmap as an image, hour labels at its top.
    QImage WholeImage();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void DayClicked(QDate day);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect CellArea() const;
    int HourAt(QPoint point) const;
    int RowAt(QPoint point) const;
    const RoundTripFigures* HourFigures(QDate day, int hour) const;
    // The drawing of the heatmap at the widget's size (the report draws the same).
    HeatmapPicture Picture() const;

    QDate first_;
    QDate last_;
    std::map<QDate, DayHourFigures> days_;
    HeatmapColouring colouring_ = HeatmapColouring::Loss;
    bool loading_ = false;
    bool labelsAtTop_ = false; // while WholeImage() paints
};
