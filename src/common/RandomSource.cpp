#include "RandomSource.h"

#include <cmath>

void RandomSource::Seed(double secondsSinceMidnight) {
    // Keep the fraction: two starts within the same second still differ.
    const double scaled = std::fmod(std::fabs(secondsSinceMidnight), 86400.0) * 1000.0;
    engine_.seed(static_cast<std::mt19937::result_type>(scaled));
}
