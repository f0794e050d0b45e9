// Whether an ordinary file matches a path whose last component may hold the wildcards "*" and
// "?"; used by the ping log (header needed?) and by the help page lookup.
#pragma once

#include <QString>

// True when an ordinary file in the path's folder matches the last component. Only "*" (any
// run of characters) and "?" (exactly one character) are wildcards; "[" and every other
// character stand for themselves, compared exactly. Folders and hidden files (a name starting
// with ".") never count. Any failure of the look-up gives false, silently.
bool FileExists(const QString& path);

// The wildcard match FileExists uses for one name; exposed for its tests.
bool MatchesWildcard(const QString& name, const QString& pattern);
