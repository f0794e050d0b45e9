// Trimming of blanks (U+0020) only, as the host name is trimmed; tabs and other white space
// stay. Used by the host-change handler and by LoadSettings.
#pragma once

#include <QString>

QString TrimBlanks(const QString& text);
