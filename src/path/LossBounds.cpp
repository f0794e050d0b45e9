/*
 * Turns counts of lost requests into judgements that allow for chance: the Wilson interval of one
 * loss share, a pooled two-proportion z score, a strict threshold test on that score, and an upper
 * bound on how much one share may exceed another. Each function stands alone and keeps no state.
 */
#include "LossBounds.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kZ = 1.96;       // two-sided 95 %
constexpr double kClearlyZ = 3.3; // one-sided, about 1 in 2000
} // namespace

LossBounds LossBoundsOf(int lost, int sent) {
    if (sent <= 0)
        return {};
    const double n = sent;
    const double p = std::clamp(double(lost) / n, 0.0, 1.0);
    const double z2 = kZ * kZ;
    const double denominator = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denominator;
    const double half = kZ * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

double MoreLossScore(int lost, int sent, int otherLost, int otherSent) {
    if (sent <= 0 || otherSent <= 0)
        return 0;
    const double p1 = double(lost) / sent;
    const double p2 = double(otherLost) / otherSent;
    const double pooled = double(lost + otherLost) / (sent + otherSent);
    const double spread = std::sqrt(pooled * (1 - pooled) * (1.0 / sent + 1.0 / otherSent));
    // Spread is zero when the pooled share is 0 or 1 (nothing or everything lost on both sides),
    // and the score is then 0.
    return spread > 0 ? (p1 - p2) / spread : 0;
}

bool LosesClearlyMore(int lost, int sent, int otherLost, int otherSent) {
    return MoreLossScore(lost, sent, otherLost, otherSent) > kClearlyZ;
}

double MoreLossUpper(int lost, int sent, int otherLost, int otherSent) {
    if (sent <= 0 || otherSent <= 0)
        return 1;
    const double p1 = double(lost) / sent;
    const double p2 = double(otherLost) / otherSent;
    // Never below a share of one request: a count of none would claim a spread of nothing.
    const double q1 = std::clamp(p1, 1.0 / sent, 1 - 1.0 / sent);
    const double q2 = std::clamp(p2, 1.0 / otherSent, 1 - 1.0 / otherSent);
    return p1 - p2 + kZ * std::sqrt(q1 * (1 - q1) / sent + q2 * (1 - q2) / otherSent);
}
