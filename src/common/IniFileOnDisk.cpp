#include "IniFileOnDisk.h"

#include "IniFile.h"
#include "WriteAllAt.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// A handle that closes itself.
class Handle {
public:
    explicit Handle(int fd = -1) : fd_(fd) {}
    Handle(Handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Handle() {
        if (fd_ >= 0)
            close(fd_);
    }
    int Fd() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; false when the close reported an error (a delayed write error).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

// The random part of a copy's name: six ASCII letters, the pattern the clean-up at start knows.
constexpr int kCopyLetters = 6;
// How many names a copy tries before the save gives up (each taken name is another's copy).
constexpr int kCopyNameTries = 100;

QByteArray CopyName(const QByteArray& fileName) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray name = fileName + '.';
    for (int i = 0; i < kCopyLetters; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// Overwrites the opened file with the content and cuts it to the content's length. Room for a
// longer content is reserved first, so that on a full disk nothing changes.
bool WriteInPlace(int fd, const struct stat& info, const QByteArray& content) {
    if (content.size() > info.st_size && posix_fallocate(fd, 0, off_t(content.size())) != 0)
        return false;
    return WriteAllAt(fd, content) && ftruncate(fd, off_t(content.size())) == 0 && fsync(fd) == 0;
}

// Where a write of a path goes: the folder (a handle) and the name in it to be replaced.
struct WritePlace {
    Handle folder;
    QByteArray settingsName; // the settings file's own name: the copies are named after it
    QByteArray targetName;   // the name that is replaced
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name in the folder that a link at linkPath finally names; empty when that lies elsewhere
// or nowhere. Resolved once; what is opened afterwards is opened relative to the folder, never
// through a link, so a link swapped meanwhile is replaced, not followed.
QByteArray LinkTargetInFolder(const QByteArray& linkPath, int folder) {
    char resolved[PATH_MAX];
    if (!realpath(linkPath.constData(), resolved))
        return {};
    const QByteArray target(resolved);
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0 || slash + 1 >= target.size())
        return {};
    const QByteArray targetFolder = slash == 0 ? QByteArray("/") : target.left(slash);
    struct stat targetFolderInfo {};
    struct stat folderInfo {};
    if (stat(targetFolder.constData(), &targetFolderInfo) != 0 || fstat(folder, &folderInfo) != 0 ||
        !SameFile(targetFolderInfo, folderInfo))
        return {};
    return target.mid(slash + 1);
}

// The folder of the path and the name a write replaces; targetName empty when nothing may be
// written there.
WritePlace PlaceOf(const QString& path) {
    WritePlace place;
    const QByteArray bytes = QFile::encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : bytes.left(slash + 1);
    place.settingsName = bytes.mid(slash + 1);
    if (place.settingsName.isEmpty())
        return place;
    place.folder = Handle(open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.Valid())
        return place;
    struct stat info {};
    if (fstatat(place.folder.Fd(), place.settingsName.constData(), &info, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISLNK(info.st_mode)) {
        place.targetName = place.settingsName;
        return place;
    }
    place.targetName = LinkTargetInFolder(bytes, place.folder.Fd());
    return place;
}

// A new file in the folder, never through a link; its name in *name. Invalid when the folder
// takes no new file.
Handle NewCopy(int folder, const QByteArray& settingsName, mode_t mode, QByteArray* name) {
    for (int i = 0; i < kCopyNameTries; ++i) {
        *name = CopyName(settingsName);
        Handle copy(openat(folder, name->constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (copy.Valid() || errno != EEXIST)
            return copy;
    }
    return Handle();
}

} // namespace

std::optional<IniFileIdentity> IdentityOf(const IniFileContent& file) {
    if (file.status != IniReadStatus::Read)
        return std::nullopt;
    return IniFileIdentity{file.info.st_dev, file.info.st_ino};
}

IniFileContent IniReadFile(const QString& path) {
    IniFileContent result;
    // Non-blocking: a FIFO opens at once (and is then refused); no terminal becomes ours.
    Handle file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid()) {
        result.status = errno == ENOENT || errno == ENOTDIR ? IniReadStatus::Missing
                                                            : IniReadStatus::Unreadable;
        return result;
    }
    if (fstat(file.Fd(), &result.info) != 0) {
        result.status = IniReadStatus::Unreadable;
        return result;
    }
    if (!S_ISREG(result.info.st_mode)) {
        result.status = IniReadStatus::NotAFile;
        return result;
    }
    if (result.info.st_size > kIniMaxFileBytes) {
        result.status = IniReadStatus::TooLarge;
        return result;
    }
    // One byte more than the limit: a file that grew since fstat is seen to be too large.
    QByteArray content(qsizetype(result.info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == content.size()) {
            if (content.size() > kIniMaxFileBytes) {
                result.status = IniReadStatus::TooLarge;
                return result;
            }
            content.resize(qMin<qsizetype>(content.size() * 2, kIniMaxFileBytes + 1));
        }
        const ssize_t n = read(file.Fd(), content.data() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = IniReadStatus::Unreadable;
            return result;
        }
        if (n == 0)
            break;
        done += n;
    }
    content.truncate(done);
    result.status = IniReadStatus::Read;
    result.content = std::move(content);
    return result;
}

bool IniWriteFile(const QString& path, const QByteArray& content,
                  std::optional<IniFileIdentity> basedOn) {
    if (content.size() > kIniMaxFileBytes)
        return false;
    const WritePlace place = PlaceOf(path);
    if (place.targetName.isEmpty())
        return false;
    const int folder = place.folder.Fd();
    // The file that is replaced, opened as it is now: it must be writable (a read-only settings
    // file stays as it is) and a regular file; its permissions go to the new copy.
    Handle target(openat(folder, place.targetName.constData(),
                         O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (target.Valid()) {
        if (fstat(target.Fd(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
    } else if (errno != ENOENT || place.targetName != place.settingsName) {
        return false; // not writable, a link at the target's name, or a link's target gone
    }
    // The content was made from the file that is replaced, never from another one that a link
    // named when it was read (that would copy a file from elsewhere into the folder).
    if (target.Valid() != basedOn.has_value() ||
        (basedOn && (info.st_dev != basedOn->device || info.st_ino != basedOn->inode)))
        return false;

    QByteArray copyName;
    Handle copy = NewCopy(folder, place.settingsName, target.Valid() ? 0600 : 0666, &copyName);
    if (!copy.Valid()) {
        // No new file may be made beside it (a read-only folder): write the file itself.
        return target.Valid() && WriteInPlace(target.Fd(), info, content);
    }
    bool ok = (!target.Valid() || fchmod(copy.Fd(), info.st_mode & 0777) == 0) &&
              WriteAllAt(copy.Fd(), content) && fsync(copy.Fd()) == 0;
    ok = copy.Close() && ok;
    ok = ok && renameat(folder, copyName.constData(), folder, place.targetName.constData()) == 0;
    if (!ok)
        unlinkat(folder, copyName.constData(), 0);
    return ok;
}

std::optional<QString> IniReadValue(const QString& path, const QString& section,
                                    const QString& key) {
    const IniFileContent file = IniReadFile(path);
    if (file.status != IniReadStatus::Read)
        return std::nullopt;
    return IniFindValue(file.content, section, key);
}

bool IniWriteValue(const QString& path, const QString& section, const QString& key,
                   const QString& value) {
    const IniFileContent file = IniReadFile(path);
    // A file that cannot be read is left alone rather than replaced by one key.
    if (file.status != IniReadStatus::Read && file.status != IniReadStatus::Missing)
        return false;
    return IniWriteFile(path, IniSetValue(file.content, section, key, value), IdentityOf(file));
}
