#include "FilePlaces.h"

#include "AppFolder.h"
#include "BuildConfig.h"
#include "FileExists.h"
#include "SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivateFolder = 0700;

QByteArray WithSlash(QByteArray folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString ErrorText(int error) {
    return SystemErrorText(error);
}

QString Shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

// The user can make, rename and remove files in the folder (a read-only mount says no too).
bool CanWrite(const QByteArray& folder) {
    return faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A base folder as the freedesktop.org base directory rules read it: the variable when it holds
// an absolute path, otherwise home + fallback.
QByteArray BaseFolder(const QByteArray& variable, const QByteArray& home, const char* fallback) {
    if (variable.startsWith('/'))
        return variable;
    if (!home.startsWith('/'))
        return QByteArray();
    return WithSlash(home) + fallback;
}

// Makes the folder and every missing parent with mode 0700; 0 or the errno of the failure.
int MakeFolders(const QByteArray& folder) {
    QByteArray path;
    for (const QByteArray& part : folder.split('/')) {
        if (part.isEmpty())
            continue;
        path += '/' + part;
        struct stat info {};
        if (stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (mkdir(path.constData(), kPrivateFolder) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// The program's own folder for the user's files: made if missing, the user's own, a folder,
// and nobody else's to look into. Empty text when it is fit, otherwise why not.
QString MakePrivateFolder(const QByteArray& folder) {
    if (const int error = MakeFolders(folder); error != 0)
        return QStringLiteral("der Ordner „%1“ lässt sich nicht anlegen (%2)")
            .arg(Shown(folder), ErrorText(error));
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        return QStringLiteral("der Ordner „%1“ lässt sich nicht öffnen (%2)")
            .arg(Shown(folder), ErrorText(error));
    }
    QString problem;
    if (info.st_uid != geteuid())
        problem =
            QStringLiteral("der Ordner „%1“ gehört einem anderen Benutzer").arg(Shown(folder));
    else if ((info.st_mode & 077) != 0 && fchmod(fd, kPrivateFolder) != 0)
        problem = QStringLiteral("der Ordner „%1“ lässt sich nicht für andere sperren (%2)")
                      .arg(Shown(folder), ErrorText(errno));
    else if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        problem = QStringLiteral("in den Ordner „%1“ lässt sich nicht schreiben (%2)")
                      .arg(Shown(folder), ErrorText(errno));
    close(fd);
    return problem;
}

FilePlaces Refused(const QByteArray& programFolder, const QString& problem) {
    FilePlaces places;
    places.kind = FilePlaces::Kind::Refused;
    places.programFolder = programFolder;
    places.problem = problem;
    return places;
}

} // namespace

QString FilePlaces::SettingsFolder() const {
    return EnsureTrailingBackslash(FolderPathFromBytes(settingsFolder));
}

QString FilePlaces::DataFolder() const {
    return EnsureTrailingBackslash(FolderPathFromBytes(dataFolder));
}

QStringList FilePlaces::ShippedFolders() const {
    QStringList folders;
    if (!programFolder.isEmpty())
        folders << EnsureTrailingBackslash(FolderPathFromBytes(programFolder));
    for (const char* shared : {BuildConfig::kSharedDataFolder, BuildConfig::kSharedIconFolder})
        if (*shared != '\0')
            folders << QString::fromUtf8(shared);
    return folders;
}

QString ShippedFolder(const QStringList& folders, const char* name) {
    for (const QString& folder : folders)
        if (FileExists(folder + QLatin1String(name)))
            return folder;
    return folders.value(0);
}

FilePlaces FilePlaces::AllIn(const QByteArray& folder) {
    FilePlaces places;
    places.kind = Kind::Portable;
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
    const bool installed =
        !sources.installedFolder.isEmpty() && WithSlash(sources.installedFolder) == program;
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
    for (const QByteArray& folder : {places.settingsFolder, places.dataFolder}) {
        const QString problem = MakePrivateFolder(folder);
        if (!problem.isEmpty())
            return Refused(program,
                           QStringLiteral("Echolotse startet nicht: der Programmordner ist "
                                          "schreibgeschützt, und %1.")
                               .arg(problem));
    }
    return places;
}

const FilePlaces& ThisProgramsPlaces() {
    static const FilePlaces places = ChooseFilePlaces(FilePlaceSourcesOfThisProcess());
    return places;
}
