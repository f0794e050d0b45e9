#include "XdgAutostartStore.h"

#include "common/FileExists.h"
#include "system/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool LinkStatus(const QString& path, struct stat* status) {
    return lstat(QFile::encodeName(path).constData(), status) == 0;
}

} // namespace

QString XdgConfigHome() {
    // The XDG Base Directory Specification ignores a relative value.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString XdgAutostartStore::EntryPath(const QString& entryName) {
    return XdgConfigHome() + QStringLiteral("/autostart/") + entryName + QStringLiteral(".desktop");
}

bool XdgAutostartStore::EntryExists(const QString& entryName) {
    // Any file or link of that name counts, whatever it holds; a folder is no entry.
    struct stat status {};
    return LinkStatus(EntryPath(entryName), &status) && !S_ISDIR(status.st_mode);
}

void XdgAutostartStore::WriteEntry(const QString& entryName, const QStringList& command) {
    const QString path = EntryPath(entryName);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    // Written beside and renamed over the old entry: a crash never leaves half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(DesktopEntryText(entryName, command));
    file.commit();
}

void XdgAutostartStore::DeleteEntry(const QString& entryName) {
    struct stat status {};
    const QString path = EntryPath(entryName);
    if (LinkStatus(path, &status) && !S_ISDIR(status.st_mode))
        unlink(QFile::encodeName(path).constData());
}

QString XdgAutostartStore::LoginScriptPath(const QString& entryName) {
    return XdgConfigHome() + QStringLiteral("/autostart-scripts/") + entryName;
}

bool XdgAutostartStore::LoginScriptPresent(const QString& path) {
    return FileExists(path);
}

bool XdgAutostartStore::MakeWritable(const QString& path) {
    struct stat status {};
    if (!LinkStatus(path, &status))
        return false;
    // A link has no permissions of its own; chmod would change its target.
    if (S_ISLNK(status.st_mode) || (status.st_mode & S_IWUSR))
        return true;
    const mode_t mode = (status.st_mode & 07777) | S_IWUSR;
    // NOFOLLOW: should the file have been swapped for a link meanwhile, this fails instead
    // of touching the link's target.
    return fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

bool XdgAutostartStore::RemoveFile(const QString& path) {
    return unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}
