// Clean-up at start: copies of the settings file that an interrupted save left beside it. The
// start sequence calls it once the single-instance guard is held.
#pragma once

#include <QString>

// Removes the temporary copies "<settings file name>.XXXXXX" (six ASCII letters, the pattern
// of the atomic save) in the settings file's folder: ordinary files of the program's
// own user only, never links, folders or other names. Such a copy is in use only while a save
// of this folder's program runs; the caller holds the folder's single-instance guard, so none
// runs now. Returns how many were removed; failures are silent.
int RemoveLeftoverSettingsCopies(const QString& settingsPath);

// Whether name (without folder) is such a temporary copy of the settings file fileName.
bool IsSettingsCopyName(const QByteArray& name, const QByteArray& fileName);
