// The program's own folder, where its settings, logs and help pages lie; used by everyone
// who names a file beside the program.
#pragma once

#include <QByteArray>
#include <QString>

// The folder that holds the running executable, ending in "/"; read anew on every call.
// A folder whose name is not valid UTF-8 (a Latin-1 "lat\xe9") has no faithful QString: then
// the text names it through the kernel's link to a handle this process keeps open on it,
// "/proc/<pid>/fd/<n>/", so that every file named beside the program still lands there.
// Empty when the kernel cannot name the folder (a path longer than PATH_MAX). Where the
// program's files live is decided by FilePlaces; this is the folder of the program file only.
QString AppFolder();

// The same folder as the kernel names it, bytes as they are, ending in "/"; empty when the
// kernel does not say (a path longer than PATH_MAX: ENAMETOOLONG in *error).
QByteArray AppFolderBytes(int* error = nullptr);

// The text that opens the folder given as bytes (ending in "/"): the decoded name when it
// encodes back to the same bytes, otherwise the "/proc/<pid>/fd/<n>/" name of a handle kept
// open on it for the life of the process. Empty when such a folder cannot be opened.
QString FolderPathFromBytes(const QByteArray& folder);

// The path with the platform's separator "/" appended unless its last character already is
// one; the empty text gives "/".
QString EnsureTrailingBackslash(const QString& path);
