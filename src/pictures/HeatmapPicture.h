// The heatmap of a range of days: one row per day (oldest at the top), one column per hour,
// each cell coloured by the hour's loss or median round trip (HeatmapScale), day labels on the
// left, hour labels on top, the legend below. The history window's heatmap paints it on screen
// and the report into its PDF; both ask it where a cell lies. It holds references to what it
// is given: use it while they live. Any thread (fonts need a QGuiApplication).
#pragma once

#include "HeatmapScale.h"
#include "history/HourFigures.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QRect>
#include <map>

class QPainter;

class HeatmapPicture {
public:
    // days: the figures of the days that have them; rows first to last, missing days grey.
    HeatmapPicture(QSize size, const QFont& font, QDate first, QDate last,
                   const std::map<QDate, DayHourFigures>& days, HeatmapColouring colouring);

    void SetColours(QColor background, QColor text);
    // Days without figures show as being read (hatched) instead of without a file (grey).
    void SetLoading(bool loading) { loading_ = loading; }
    // The hour labels' top edge: inside a scroll area the top of the part in view, so that the
    // rows pass under them (0 for a picture drawn whole).
    void SetHourLabelTop(int top) { hourLabelTop_ = top; }

    int Rows() const;
    QRect CellArea() const;
    // Where the cell of a row (0 the first day) and hour lies; empty outside the rows.
    QRect CellRect(int row, int hour) const;
    QRect LegendBar() const;
    const RoundTripFigures* HourFigures(QDate day, int hour) const;
    // What a cell is filled with: its colour, grey without a measurement, the hatch while loading.
    QBrush CellBrush(QDate day, int hour) const;

    // Paints the whole picture (background included) into the rectangle (0,0)-size.
    void Paint(QPainter& painter) const;

    // Room for the labels: below this the cells get no height.
    static constexpr int kHourLabelHeight = 16; // px above the cells
    static constexpr int kLegendHeight = 40;    // px below the cells: bar and labels
    static constexpr int kMargin = 4;

private:
    void PaintLegend(QPainter& painter) const;

    QSize size_;
    QFont font_;
    QDate first_;
    QDate last_;
    const std::map<QDate, DayHourFigures>& days_;
    HeatmapColouring colouring_;
    QColor background_ = Qt::white;
    QColor text_ = Qt::black;
    bool loading_ = false;
    int hourLabelTop_ = 0;
};
