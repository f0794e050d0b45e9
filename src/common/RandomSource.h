// The program's one uniform random source, seeded once at start from the seconds since
// midnight; RandomText draws the echo payload from it and never seeds it.
#pragma once

#include <random>

class RandomSource {
public:
    // Seeds the generator from the time of day (seconds since midnight, with fraction).
    void Seed(double secondsSinceMidnight);
    // A uniformly distributed single-precision number r with 0 <= r < 1.
    float NextSingle();

private:
    std::mt19937 engine_{0u};
};
