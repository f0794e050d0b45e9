// The program's one uniform random source, seeded once at start from the seconds since
// midnight; RandomText draws the echo payload from it and never seeds it.
#pragma once

#include <random>

class RandomSource {
public:
    // Seeds the generator from the time of day (seconds since midnight, with fraction).
    void Seed(double secondsSinceMidnight);
    // A uniformly distributed single-precision number r with 0 <= r < 1. Inline: the echo's
    // payload draws one per letter.
    float NextSingle() {
        // 24 random bits give every representable step of a float in [0, 1) below 1.
        return float(engine_() >> 8) * (1.0f / 16777216.0f);
    }

private:
    std::mt19937 engine_{0u};
};
