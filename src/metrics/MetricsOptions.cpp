/*
 * Reads the metrics settings from the profile's Options section into MetricsOptions, keeping each
 * default where a value is absent or out of range.
 */
#include "MetricsOptions.h"

#include "HostHeaderRule.h"
#include "common/NumberValue.h"
#include "common/TrimBlanks.h"

MetricsOptions ReadMetricsOptions(ProfileAccess& profile) {
    const QString options = QStringLiteral("Options");
    MetricsOptions result;
    const double port =
        NumberValue(profile.ReadProfileString(options, QStringLiteral("MetricsPort"), QString()));
    // The port is rounded half to even, so "8080.5" gives 8080. Values such as "0" or "70000"
    // leave port at 0, which keeps the page off.
    const qint32 whole = RoundHalfEvenToInt32(port);
    if (whole >= 1 && whole <= 65535)
        result.port = quint16(whole);
    const QString address =
        TrimBlanks(profile.ReadProfileString(options, QStringLiteral("MetricsAddress"), QString()));
    if (!address.isEmpty()) {
        QHostAddress parsed;
        result.addressValid = parsed.setAddress(address);
        if (result.addressValid)
            result.address = parsed;
    }
    result.webHostNames = ParseWebHostNames(
        profile.ReadProfileString(options, QStringLiteral("WebHostNames"), QString()));
    return result;
}
