/*
 * Finds and removes the temporary copies that an interrupted atomic save leaves beside the
 * settings file. RemoveLeftoverSettingsCopies splits the path into folder and file name, reads the
 * folder's entries and passes each name to IsSettingsCopyName. Each match is then checked with
 * fstatat and removed with unlinkat, both relative to the opened folder, so the names resolve in
 * the folder that was read.
 */
#include "SettingsLeftovers.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The random part of the save's temporary name.
constexpr qsizetype kRandomLength = 6;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The save (QSaveFile) names its copy with six random ASCII letters.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Example: for "Echolotse.ini" (13 bytes) only names of exactly 20 bytes can match, such as
// "Echolotse.ini.aBcDeF"; an empty file name matches nothing.
bool IsSettingsCopyName(const QByteArray& name, const QByteArray& fileName) {
    if (fileName.isEmpty() || name.size() != fileName.size() + 1 + kRandomLength ||
        !name.startsWith(fileName) || name[fileName.size()] != '.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        if (!IsLetter(name[i]))
            return false;
    }
    return true;
}

int RemoveLeftoverSettingsCopies(const QString& settingsPath) {
    const QByteArray path = QFile::encodeName(settingsPath);
    const qsizetype slash = path.lastIndexOf('/');
    // A path without a slash names a file in the current folder.
    const QByteArray folder = slash >= 0 ? path.left(slash + 1) : QByteArrayLiteral("./");
    const QByteArray fileName = path.mid(slash + 1);
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
    if (!dir)
        return 0;
    const int folderFd = dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (!IsSettingsCopyName(QByteArray(entry->d_name), fileName))
            continue;
        struct stat info {};
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != geteuid())
            continue;
        if (unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}
