// The colours of the history heatmap: a cell coloured by the loss of its hour or by its median
// round trip, each on a scale of a few stops (the legend shows the stops evenly spaced), grey
// where nothing was measured, blue where measurements brought no reply (median colouring).
// Pure functions.
#pragma once

#include "history/RoundTripFigures.h"

#include <QColor>
#include <QString>
#include <vector>

enum class HeatmapColouring { Loss, Median };

inline const QColor kNoMeasurementGrey(200, 200, 200);
inline const QColor kNoReplyBlue(0, 0, 255); // the main chart's colour of a failure

struct ScaleStop {
    double value; // per cent or ms
    QColor colour;
    QString label;
};

// The stops, ascending; a value between two stops mixes their colours linearly, a value
// beyond the last takes the last colour.
const std::vector<ScaleStop>& ScaleStops(HeatmapColouring colouring);
QColor ScaleColour(HeatmapColouring colouring, double value);
// The colour at a point of the legend: position 0 is the first stop, 1 the last, the stops
// evenly spaced between.
QColor LegendColour(HeatmapColouring colouring, double position);

// The cell's colour for an hour's figures.
QColor CellColour(HeatmapColouring colouring, const RoundTripFigures& hour);
