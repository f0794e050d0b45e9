// Opens one of the user's folders for the program's files (FilePlaces: the settings folder and
// the data folder under XDG_CONFIG_HOME / XDG_DATA_HOME), deciding on opened handles only.
//
// The path is walked one folder at a time from "/", each opened relative to the one before
// without following a link (O_NOFOLLOW), so no folder is judged by a name and used by another:
// - A missing folder is made with mode 0700 (the program's own and every missing parent).
// - A link on the way is read and followed by hand only when it cannot be another user's
//   doing: it belongs to the user or to root, or it lies in a folder nobody but that folder's
//   owner may write. A link of another user in a shared folder (/tmp-like, sticky and writable
//   by others) is refused: it may point anywhere and be swapped at any time.
// - The last folder (the program's own, "…/echolotse") must be a folder itself, never a link:
//   a link there is refused, never followed, and nothing behind it is made private.
// - That folder must be the user's own; one open to others is made private (fchmod on the
//   handle, 0700) and must be writable.
#pragma once

#include "FolderHandle.h"

#include <QByteArray>
#include <QString>

struct PrivateFolder {
    FolderHandle handle; // the opened folder (O_RDONLY | O_DIRECTORY); empty when refused
    QString problem;     // German, lower case, fits after "…, und "; empty when opened
};

PrivateFolder OpenPrivateFolder(const QByteArray& path);
