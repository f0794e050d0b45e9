/*
 * Maps an hour's loss percentage or median round trip to a colour by blending linearly between
 * four fixed stops per colouring. It also maps a legend position to a colour, with the stops
 * spaced evenly. ScaleColour and LegendColour both read the stop tables through ScaleStops and
 * blend with Mix. CellColour handles the empty and no-reply cases before choosing a scale.
 */
#include "HeatmapScale.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor kGreen(40, 170, 70);
const QColor kYellow(250, 210, 40);
const QColor kOrange(240, 120, 30);
const QColor kRed(200, 20, 20);

// Rounds each channel of the blend. Clamping t means a value outside 0..1 gives one of the two end
// colours. For example, green to yellow at t = 0.5 gives 145, 190, 55.
QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

} // namespace

const std::vector<ScaleStop>& ScaleStops(HeatmapColouring colouring) {
    // Loss: a few per cent already spoil a call, so the scale is finer at its start.
    static const std::vector<ScaleStop> loss = {{0, kGreen, QStringLiteral("0 %")},
                                                {5, kYellow, QStringLiteral("5 %")},
                                                {25, kOrange, QStringLiteral("25 %")},
                                                {100, kRed, QStringLiteral("100 %")}};
    static const std::vector<ScaleStop> median = {{0, kGreen, QStringLiteral("0 ms")},
                                                  {50, kYellow, QStringLiteral("50 ms")},
                                                  {200, kOrange, QStringLiteral("200 ms")},
                                                  {1000, kRed, QStringLiteral("1000 ms")}};
    return colouring == HeatmapColouring::Loss ? loss : median;
}

QColor ScaleColour(HeatmapColouring colouring, double value) {
    const std::vector<ScaleStop>& stops = ScaleStops(colouring);
    // The negated comparison also sends NaN, along with any value at or below the first stop, to
    // the first colour.
    if (!(value > stops.front().value))
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (value <= stops[i].value) {
            // Worked example: a loss of 15 % lies between the stops at 5 and 25, so t = 0.5 and
            // the colour is halfway from yellow to orange.
            const double t = (value - stops[i - 1].value) / (stops[i].value - stops[i - 1].value);
            return Mix(stops[i - 1].colour, stops[i].colour, t);
        }
    }
    return stops.back().colour;
}

QColor LegendColour(HeatmapColouring colouring, double position) {
    const std::vector<ScaleStop>& stops = ScaleStops(colouring);
    // With four stops, position 0.5 gives at = 1.5, so i = 1 and the colour is halfway between the
    // second and third stops. Position 1 gives at = 3; the min keeps i at 2 so that i + 1 stays in
    // range, and t = 1 yields the last colour.
    const double at = std::clamp(position, 0.0, 1.0) * double(stops.size() - 1);
    const size_t i = std::min(size_t(at), stops.size() - 2);
    return Mix(stops[i].colour, stops[i + 1].colour, at - double(i));
}

QColor CellColour(HeatmapColouring colouring, const RoundTripFigures& hour) {
    if (hour.measurements == 0)
        return kNoMeasurementGrey;
    // Loss colouring colours any measured hour, even one with no replies. Only median colouring
    // needs a reply to have a median.
    if (colouring == HeatmapColouring::Loss)
        return ScaleColour(colouring, hour.lossPercent);
    if (hour.Replies() == 0)
        return kNoReplyBlue;
    return ScaleColour(colouring, hour.medianMs);
}
