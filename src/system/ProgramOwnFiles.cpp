/*
 * Decides whether a folder entry is one of the program's files, either by its name inside one of
 * the program's folders or by device and inode anywhere. OfThisProgram gathers the folders and the
 * executable's path. IsOwnFileName matches a name against the program's spellings, ignoring letter
 * case. IsProgramOwnFile stats the entry and, for a link, its target. It then opens each listed
 * folder in turn, and HoldsAsOwnFile scans such a folder for an own-named entry with the same
 * identity. The executable is compared last.
 */
#include "ProgramOwnFiles.h"

#include "FolderLock.h"
#include "LoadSettings.h"
#include "common/FilePlaces.h"
#include "common/SettingsLeftovers.h"
#include "results/PingLog.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path day file's name ends so (path/PathDayRows.h makes it; the core does not include the
// path tracer, its test holds the two together).
constexpr char kPathDaySuffix[] = "-STRECKE.CSV";

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What follows the date in the ping log's name: "-PINGPROTOKOLL.CSV".
QByteArray PingLogSuffix() {
    const QByteArray name(kPingLogNameTemplate);
    // The "%2" placeholder and what comes before it are cut off. The rest is upper-cased so it can
    // be compared with an upper-cased name.
    return name.mid(name.indexOf("%2") + 2).toUpper();
}

// Whether folderFd holds, under a name of the program's files, the file known by info.
bool HoldsAsOwnFile(int folderFd, const struct stat& info) {
    // fdopendir takes over the descriptor it is given, and closedir closes it. The duplicate
    // leaves the caller's folderFd open.
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    // The duplicate shares its read position with folderFd, so the listing is started from the
    // first entry.
    rewinddir(dir);
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (!IsOwnFileName(QByteArray(entry->d_name)))
            continue;
        struct stat own {};
        // Not following links, so a link spelled like an own file is compared as the link itself,
        // not as its target.
        if (fstatat(folderFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(own, info)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

ProgramOwnFiles ProgramOwnFiles::OfThisProgram(const std::vector<QString>& moreFolders) {
    ProgramOwnFiles own;
    const FilePlaces& places = ThisProgramsPlaces();
    if (!places.dataFolder.isEmpty())
        own.folders.push_back(places.dataFolder);
    if (!places.settingsFolder.isEmpty())
        own.folders.push_back(places.settingsFolder);
    for (const QString& folder : moreFolders)
        if (!folder.isEmpty())
            own.folders.push_back(QFile::encodeName(folder));
    // stat follows this link to the running executable's file.
    own.program = QByteArrayLiteral("/proc/self/exe");
    return own;
}

bool IsOwnFileName(const QByteArray& name) {
    const QByteArray upper = name.toUpper();
    const QByteArray settings = QFile::encodeName(SettingsFileName()).toUpper();
    // Both sides are upper-cased, so "x-strecke.csv" matches the suffix just as "X-STRECKE.CSV"
    // does.
    return upper.endsWith(PingLogSuffix()) || upper.endsWith(kPathDaySuffix) || upper == settings ||
           IsSettingsCopyName(upper, settings) || upper == FolderLock::FileName().toUpper();
}

bool IsProgramOwnFile(int folderFd, const QByteArray& name, const ProgramOwnFiles& own) {
    struct stat folder {};
    if (fstat(folderFd, &folder) != 0)
        return false;
    // The entry itself and, for a link, where it points.
    std::vector<struct stat> entries;
    struct stat entry {};
    // A missing entry leaves entries empty. Then only the name test inside an own folder can
    // match.
    if (fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        entries.push_back(entry);
        struct stat target {};
        // A link's target is added, so a link elsewhere that points at a log file is caught as
        // well.
        if (S_ISLNK(entry.st_mode) && fstatat(folderFd, name.constData(), &target, 0) == 0)
            entries.push_back(target);
    }
    for (const QByteArray& path : own.folders) {
        const int ownFd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is skipped and proves nothing.
        if (ownFd < 0)
            continue;
        struct stat ownFolder {};
        bool found =
            fstat(ownFd, &ownFolder) == 0 && SameFile(ownFolder, folder) && IsOwnFileName(name);
        for (const struct stat& info : entries)
            found = found || (S_ISREG(info.st_mode) && HoldsAsOwnFile(ownFd, info));
        close(ownFd);
        if (found)
            return true;
    }
    struct stat program {};
    if (!own.program.isEmpty() && stat(own.program.constData(), &program) == 0)
        for (const struct stat& info : entries)
            if (SameFile(info, program))
                return true;
    return false;
}
