// The settings key "NotifyAfter" under "Options": how many measurements in a row without a
// reply make the host count as down and raise a notification; 0 switches notifications off.
// Read once at start; written only when the user changes it through the tray menu.
#pragma once

#include "common/ProfileAccess.h"

#include <QtGlobal>

inline constexpr qint32 kDefaultNotifyAfter = 3;

// NumberValue of the stored text, rounded half to even. A missing key gives the default; a
// text without a leading number gives 0 (off), as for the other keys; a negative number is no
// count and gives the default.
qint32 ReadNotifyAfter(ProfileAccess& profile);
void WriteNotifyAfter(ProfileAccess& profile, qint32 count);
