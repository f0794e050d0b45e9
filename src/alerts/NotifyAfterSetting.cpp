/*
 * Reads and writes the NotifyAfter count under Options as a decimal text.
 */
#include "NotifyAfterSetting.h"

#include "common/NumberValue.h"

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kKey = QStringLiteral("NotifyAfter");
} // namespace

qint32 ReadNotifyAfter(ProfileAccess& profile) {
    const QString text =
        profile.ReadProfileString(kOptions, kKey, QString::number(kDefaultNotifyAfter));
    const qint32 count = RoundHalfEvenToInt32(NumberValue(text));
    // An unset key yields 3; "-2" falls back to 3, while "0" stays 0.
    return count < 0 ? kDefaultNotifyAfter : count;
}

void WriteNotifyAfter(ProfileAccess& profile, qint32 count) {
    profile.WriteProfileString(kOptions, kKey, QString::number(count));
}
