/*
 * Reads the line-state thresholds from the Options section. It starts from the struct's defaults
 * and replaces each one only when its key holds a usable number in range. The good thresholds are
 * derived from the bad ones, so the bad ones are read first.
 */
#include "LineQualityOptions.h"

#include "common/NumberValue.h"

#include <cmath>

namespace {
const QString kOptions = QStringLiteral("Options");

// The key's number, or nothing when the key is missing.
bool Read(ProfileAccess& profile, const char* key, double& value) {
    // A text no number can start with: tells a missing key from one set to 0.
    static const QString kMissing = QStringLiteral("\x01");
    const QString text = profile.ReadProfileString(kOptions, QString::fromLatin1(key), kMissing);
    if (text == kMissing)
        return false;
    value = NumberValue(text);
    // A NaN from NumberValue counts as unusable, so the default stays.
    return !std::isnan(value);
}
} // namespace

LineQualityOptions ReadLineQualityOptions(ProfileAccess& profile) {
    LineQualityOptions o;
    double v = 0;
    if (Read(profile, "LossWindowMinutes", v) && v > 0)
        o.windowSeconds = RoundHalfEvenToInt32(qMin(v, 1440.0) * 60.0);
    // A tiny window such as 0.001 minutes rounds to 0 s and is raised to 1 s here.
    if (o.windowSeconds < 1)
        o.windowSeconds = 1;
    if (Read(profile, "LossMinSamples", v) && v >= 2)
        o.minSamples = RoundHalfEvenToInt32(qMin(v, 10000.0));
    if (Read(profile, "LossBadPercent", v))
        o.lossBadPercent = v <= 0 ? 0 : qMin(v, 100.0);
    // The default good threshold is a fifth of the bad one, for example 5 % gives 1 %.
    const double defaultGood = o.lossBadPercent / 5.0;
    o.lossGoodPercent = defaultGood;
    if (Read(profile, "LossGoodPercent", v) && v >= 0)
        o.lossGoodPercent = v;
    // For example, bad 10 and good 12 fall back to 2. With the loss trigger off, any good value
    // stands.
    if (o.LossTrigger() && o.lossGoodPercent >= o.lossBadPercent)
        o.lossGoodPercent = defaultGood;
    if (Read(profile, "LatencyBadMs", v) && v > 0)
        o.latencyBadMs = RoundHalfEvenToInt32(qMin(v, 1000.0));
    // Integer division gives four fifths, for example 250 gives 200; with latency off both stay 0.
    o.latencyGoodMs = (o.latencyBadMs * 4) / 5;
    // The value is taken only when it rounds below the bad threshold, so none is taken while
    // latency is off.
    if (Read(profile, "LatencyGoodMs", v) && v > 0 && RoundHalfEvenToInt32(v) < o.latencyBadMs)
        o.latencyGoodMs = RoundHalfEvenToInt32(v);
    return o;
}
