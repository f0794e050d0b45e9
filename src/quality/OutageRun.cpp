/*
 * Computes the shortest run of failures whose chance at the given loss is at most one in a
 * million, within cap.
 */
#include "OutageRun.h"

#include <cmath>

namespace {
constexpr double kChance = 1e-6;
}

qint32 OutageRunLength(double loss, qint32 cap) {
    cap = qMax(1, cap);
    // Zero, negative or NaN loss gives 1.
    if (!(loss > 0))
        return 1;
    if (loss >= 1)
        return cap;
    const double run = std::ceil(std::log(kChance) / std::log(loss) - 1e-9);
    return run >= cap ? cap : qMax(1, qint32(run));
}
