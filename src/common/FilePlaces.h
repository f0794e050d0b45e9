// Where the program's files live, decided once at start: the settings file in one folder, the
// logs, the folder's lock and the history's files in another, and where the shipped help page
// and icon lie. A program folder the user can write keeps everything beside the program (the
// portable folder); an installed program (its folder is the package's program folder, or the
// user cannot write it) keeps its settings in $XDG_CONFIG_HOME/echolotse/ and the rest in
// $XDG_DATA_HOME/echolotse/, both private to the user. The program's entries decide before
// anything else and hand the answer on; any thread may read it afterwards.
#pragma once

#include "FolderHandle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct FilePlaces {
    enum class Kind {
        Portable, // everything beside the program
        User,     // the user's configuration and data folders
        Refused,  // no place fit: the program must not run; Problem says why
    };
    Kind kind = Kind::Refused;
    QByteArray programFolder;  // bytes, ending in "/"; empty when the kernel cannot name it
    QByteArray settingsFolder; // bytes, ending in "/": Echolotse.ini
    QByteArray dataFolder;     // bytes, ending in "/": logs, the lock, the history's files
    QString problem;           // German, one sentence or two, for stderr and a message box
    // In the user's case the two folders as opened when they were decided on (PrivateFolder);
    // files are written relative to them, so a name swapped later leads nowhere. Empty for
    // the portable folder, whose files are opened by name beside the program.
    FolderHandle settingsHandle;
    FolderHandle dataHandle;

    bool CanRun() const { return kind != Kind::Refused; }
    // The folders as texts that open them (see FolderPathFromBytes), ending in "/". The user's
    // settings folder is given as the path through its handle (FolderHandle::ThroughPath):
    // the settings file is only ever opened, never shown or handed on.
    QString SettingsFolder() const;
    QString DataFolder() const;
    // Where a file that comes with the program (hilfe.htm, the icon) may lie, first match wins:
    // beside the program, then the package's shared folders.
    QStringList ShippedFolders() const;

    // Everything in one folder (ending in "/"): tests and the portable folder.
    static FilePlaces AllIn(const QByteArray& folder);
};

// The first of the folders that holds a file of that name (FileExists); the first folder when
// none does, empty without folders.
QString ShippedFolder(const QStringList& folders, const char* name);

// What the decision looks at; FilePlaceSourcesOfThisProcess() reads it from the process.
struct FilePlaceSources {
    QByteArray programFolder;   // ending in "/"; empty: the kernel could not name it
    int programFolderError = 0; // errno of that failure
    QByteArray installedFolder; // the package's program folder ("/usr/bin/"), or empty
    QByteArray xdgConfigHome;   // the variables as set (unset and empty alike)
    QByteArray xdgDataHome;
    QByteArray home; // $HOME, failing that the password database's entry
};

FilePlaceSources FilePlaceSourcesOfThisProcess();

// Decides, and in the user's case makes and opens the two folders (OpenPrivateFolder: mode
// 0700, missing parents too, no link of another user followed, the folder itself no link).
FilePlaces ChooseFilePlaces(const FilePlaceSources& sources);

// The answer for the running program, decided at the first call and kept.
const FilePlaces& ThisProgramsPlaces();
