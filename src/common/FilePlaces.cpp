/*
 * Collects what the process knows about its folders (program folder, package folder, XDG
 * variables, home) and chooses one of three outcomes from that alone: everything beside the
 * program, the user's private configuration and data folders, or a refusal carrying a German
 * message. ChooseFilePlaces reads only a FilePlaceSources value, so a test can hand it any
 * sources. ThisProgramsPlaces runs the choice at its first call and keeps the answer. The folder
 * accessors turn the stored bytes into texts; SettingsFolder prefers the path through its kept
 * handle.
 */
#include "FilePlaces.h"

#include "AppFolder.h"
#include "BuildConfig.h"
#include "FileExists.h"
#include "PrivateFolder.h"
#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds "/" only when it is missing, so "/opt/a" and "/opt/a/" both give "/opt/a/" and joined names
// never double a slash.
QByteArray WithSlash(QByteArray folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString ErrorText(int error) {
    return SystemErrorText(error);
}

// The user can make, rename and remove files in the folder (a read-only mount says no too).
bool CanWrite(const QByteArray& folder) {
    // Write plus search permission on the folder is what creating, renaming and removing its
    // entries takes; AT_EACCESS checks with the effective IDs.
    return faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A base folder as the freedesktop.org base directory rules read it: the variable when it holds
// an absolute path, otherwise home + fallback.
QByteArray BaseFolder(const QByteArray& variable, const QByteArray& home, const char* fallback) {
    // A relative or empty variable counts as unset. Example: XDG_DATA_HOME empty and HOME
    // "/home/u" give "/home/u/.local/share".
    if (variable.startsWith('/'))
        return variable;
    // Without an absolute home there is no base; the empty result makes the caller refuse.
    if (!home.startsWith('/'))
        return QByteArray();
    return WithSlash(home) + fallback;
}

// Settings and data folders stay empty, and the Refused kind makes CanRun false.
FilePlaces Refused(const QByteArray& programFolder, const QString& problem) {
    FilePlaces places;
    places.kind = FilePlaces::Kind::Refused;
    places.programFolder = programFolder;
    places.problem = problem;
    return places;
}

} // namespace

QString FilePlaces::SettingsFolder() const {
    // The user's settings folder is reached through the handle opened when it was decided on,
    // so that the settings file is read and written there even if its name leads elsewhere
    // now. The path is never shown and never handed to another process.
    if (const QByteArray through = settingsHandle.ThroughPath(); !through.isEmpty())
        return QString::fromLatin1(through);
    // Reached for the portable folder, whose handle is empty, or when ThroughPath returns nothing.
    return EnsureTrailingBackslash(FolderPathFromBytes(settingsFolder));
}

QString FilePlaces::DataFolder() const {
    return EnsureTrailingBackslash(FolderPathFromBytes(dataFolder));
}

QStringList FilePlaces::ShippedFolders() const {
    QStringList folders;
    if (!programFolder.isEmpty())
        folders << EnsureTrailingBackslash(FolderPathFromBytes(programFolder));
    // Build-time folders; an empty one is left out of the list.
    for (const char* shared : {BuildConfig::kSharedDataFolder, BuildConfig::kSharedIconFolder})
        if (*shared != '\0')
            folders << QString::fromUtf8(shared);
    return folders;
}

QString ShippedFolder(const QStringList& folders, const char* name) {
    for (const QString& folder : folders)
        if (FileExists(folder + QLatin1String(name)))
            return folder;
    // value(0) gives an empty string when the list is empty.
    return folders.value(0);
}

FilePlaces FilePlaces::AllIn(const QByteArray& folder) {
    FilePlaces places;
    places.kind = Kind::Portable;
    // One slash-ended folder for all three; the handles stay empty, so files are opened by name.
    places.programFolder = places.settingsFolder = places.dataFolder = WithSlash(folder);
    return places;
}

FilePlaceSources FilePlaceSourcesOfThisProcess() {
    FilePlaceSources sources;
    sources.programFolder = AppFolderBytes(&sources.programFolderError);
    sources.installedFolder = QByteArray(BuildConfig::kInstalledProgramFolder);
    sources.xdgConfigHome = qgetenv("XDG_CONFIG_HOME");
    sources.xdgDataHome = qgetenv("XDG_DATA_HOME");
    sources.home = qgetenv("HOME");
    // An unset HOME and an empty one alike fall back to the effective user's password entry.
    if (sources.home.isEmpty()) {
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
            sources.home = entry->pw_dir;
    }
    return sources;
}

FilePlaces ChooseFilePlaces(const FilePlaceSources& sources) {
    const QByteArray& program = sources.programFolder;
    if (program.isEmpty())
        // Never "/" or the working folder in its place: the files would land somewhere else.
        return Refused(
            program,
            QStringLiteral("Echolotse startet nicht: das System kann den Ordner des "
                           "Programms nicht nennen (%1). Bitte Echolotse aus einem "
                           "Ordner mit kürzerem Pfad starten.")
                .arg(ErrorText(sources.programFolderError ? sources.programFolderError : ENOENT)));
    // The program folder ends in "/", so the package folder is compared with a slash added:
    // "/usr/bin" matches "/usr/bin/".
    const bool installed =
        !sources.installedFolder.isEmpty() && WithSlash(sources.installedFolder) == program;
    // An installed program goes to the user's folders even when its folder is writable.
    if (!installed && CanWrite(program))
        return FilePlaces::AllIn(program);

    const QByteArray configBase = BaseFolder(sources.xdgConfigHome, sources.home, ".config");
    const QByteArray dataBase = BaseFolder(sources.xdgDataHome, sources.home, ".local/share");
    if (configBase.isEmpty() || dataBase.isEmpty())
        return Refused(program, QStringLiteral("Echolotse startet nicht: der Programmordner ist "
                                               "schreibgeschützt, und es gibt keinen "
                                               "Benutzerordner (HOME) für seine Dateien."));
    FilePlaces places;
    places.kind = FilePlaces::Kind::User;
    places.programFolder = program;
    places.settingsFolder = WithSlash(configBase) + "echolotse/";
    places.dataFolder = WithSlash(dataBase) + "echolotse/";
    // Settings first, then data; the first failure refuses the whole choice, and any handle
    // already kept goes away with places.
    for (const auto& [folder, handle] : {std::pair{places.settingsFolder, &places.settingsHandle},
                                         std::pair{places.dataFolder, &places.dataHandle}}) {
        PrivateFolder opened = OpenPrivateFolder(folder);
        if (!opened.problem.isEmpty())
            return Refused(program,
                           QStringLiteral("Echolotse startet nicht: der Programmordner ist "
                                          "schreibgeschützt, und %1.")
                               .arg(opened.problem));
        *handle = std::move(opened.handle);
    }
    return places;
}

const FilePlaces& ThisProgramsPlaces() {
    // A function-local static: initialised once, safely across threads, and shared by every later
    // call.
    static const FilePlaces places = ChooseFilePlaces(FilePlaceSourcesOfThisProcess());
    return places;
}
