/*
 * Clamps a measurement into the sample's fields: seconds to 0 to 86399 and interval to 1 to 65535.
 */
#include "DaySample.h"

#include <algorithm>

DaySample DaySample::FromMeasurement(qint32 secondsOfDay, qint32 intervalSeconds, qint32 ms) {
    DaySample sample;
    sample.secondsOfDay = quint32(std::clamp(secondsOfDay, 0, kDaySeconds - 1));
    sample.intervalSeconds = quint16(std::clamp(intervalSeconds, 1, 0xffff));
    // Both -1 and anything of 1000 or more are logged as a failure, while 999 stays as it is.
    sample.loggedMs = quint16(ms < 0 || ms >= kLoggedFailureMs ? kLoggedFailureMs : ms);
    return sample;
}
