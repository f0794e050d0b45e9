// What the program says when its settings file is there but refused (it cannot be read, is no
// regular file, or is larger than the limit): the window shows it in a message box at start,
// the program without a window writes it on stderr at start and at every reload.
#pragma once

#include "common/IniFileOnDisk.h"

#include <QString>

enum class SettingsInForce {
    Defaults, // at start: nothing was read
    Kept,     // at a reload: the settings read before stay
};

// The German text for a refused file; empty for a file that was read or is missing.
QString SettingsFileProblemText(IniReadStatus status, SettingsInForce inForce);
