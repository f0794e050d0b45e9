#include "HourFigures.h"

#include <vector>

namespace {

constexpr quint32 kSecondsPerHour = 3600;

} // namespace

DayHourFigures HourFiguresOf(const DaySampleSet& samples) {
    // A tally holds a histogram of 4 KB: the 24 of them live on the heap, not the stack.
    std::vector<RoundTripTally> tallies(kHoursPerDay);
    for (const DaySample& sample : samples.Samples())
        tallies[size_t(sample.secondsOfDay / kSecondsPerHour)].Add(sample);
    DayHourFigures figures;
    figures.day = samples.Day();
    for (int hour = 0; hour < kHoursPerDay; ++hour)
        figures.hours[size_t(hour)] = tallies[size_t(hour)].Figures();
    figures.wholeDay = samples.DayFigures();
    return figures;
}
