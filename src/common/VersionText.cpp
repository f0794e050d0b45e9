/*
 * Builds the parenthesised display version, adding a letter for each hundred of the revision.
 */
#include "VersionText.h"

#include "BuildConfig.h"

#include <cmath>

QString VersionText(int major, int minor, int revision) {
    QString text = QStringLiteral(" (V%1.%2").arg(major).arg(minor);
    // Example: revision 149 gives 1.49, rounded to 1, letter 65 "A"; below 100 no letter is added.
    if (revision >= 100) {
        // nearbyint rounds half to even in the default rounding mode.
        const auto hundreds = static_cast<int>(std::nearbyint(revision / 100.0));
        text += QLatin1Char(' ') + QChar(char16_t(64 + hundreds));
    }
    return text + QLatin1Char(')');
}

QString VersionText() {
    return VersionText(BuildConfig::kVersionMajor, BuildConfig::kVersionMinor,
                       BuildConfig::kVersionRevision);
}
