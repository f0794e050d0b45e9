// The program's own folder, where its settings, logs and help pages lie; used by everyone
// who names a file beside the program.
#pragma once

#include <QString>

// The folder that holds the running executable, ending in "/"; read anew on every call.
QString AppFolder();

// The path with the platform's separator "/" appended unless its last character already is
// one; the empty text gives "/".
QString EnsureTrailingBackslash(const QString& path);
