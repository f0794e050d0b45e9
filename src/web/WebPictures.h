// The web page's pictures as PNG, drawn by the windows' own renderers: a day's chart by the
// main window's day chart (PastDayChart, the canvas inside its label frame, at one device
// pixel per pixel) and the heatmap of a range of days (HeatmapPicture). Any thread that has a
// QGuiApplication in the process (fonts).
#pragma once

#include "history/DaySampleSet.h"
#include "pictures/HeatmapScale.h"
#include "quality/RangeQuality.h"

#include <QByteArray>
#include <QImage>

QImage DayChartImage(const DaySampleSet& day);
// One row per day of range.first to range.last, coloured by loss or median.
QImage HeatmapImage(const RangeQuality& range, HeatmapColouring colouring);

QByteArray PngOf(const QImage& image);
