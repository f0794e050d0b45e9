#include "FolderLock.h"

#include "common/SystemErrorText.h"
#include "common/WriteAllAt.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype kMaxNoteBytes = 4096;
constexpr int kAttempts = 4;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file of another user at the lock's name that the folder (sticky, like /tmp) does not let
// us remove: nobody may run unguarded beside it.
QString ForeignFileText() {
    return QStringLiteral("die Sperrdatei „%1“ gehört einem anderen Benutzer und lässt sich "
                          "nicht ersetzen")
        .arg(QString::fromLatin1(FolderLock::FileName()));
}

QString ErrorText(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), SystemErrorText(error));
}
} // namespace

FolderLock::FolderLock(QByteArray folder)
    : folder_(std::move(folder)), path_(folder_ + FileName()) {}

FolderLock::~FolderLock() {
    Release();
}

int FolderLock::OpenOwnFile() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd =
            open(path_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
            if ((info.st_mode & 077) != 0)
                fchmod(fd, 0600); // nobody else may open it, and so nobody else may lock it
            return fd;
        }
        const int error = errno;
        if (fd >= 0) {
            // Someone else's file (or a fifo, a device) at our name: not ours to trust. Remove it,
            // but only if the name still means that file.
            struct stat named {};
            if (lstat(path_.constData(), &named) == 0 && SameFile(named, info))
                unlink(path_.constData());
            close(fd);
            continue;
        }
        if (error == ELOOP) {
            // A link at our name: never followed, removed.
            unlink(path_.constData());
            continue;
        }
        if (error == EACCES || error == EPERM) {
            // Not ours and not readable for us, or a folder we may not write to. If the name is
            // taken by someone else's file, try to remove it; else no lock is possible here.
            struct stat named {};
            if (lstat(path_.constData(), &named) == 0 && named.st_uid != geteuid()) {
                if (unlink(path_.constData()) == 0)
                    continue;
                problem_ = ForeignFileText();
                return -1;
            }
        }
        problem_ = ErrorText("Sperrdatei nicht zu öffnen", error);
        return -1;
    }
    problem_ = ForeignFileText();
    return -1;
}

FolderLock::State FolderLock::TryLock() {
    if (held_)
        return State::Held;
    note_.clear();
    problem_.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = OpenOwnFile();
        if (fd < 0)
            return State::Unavailable;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                note_ = ReadNote(fd);
                close(fd);
                return State::Busy;
            }
            close(fd);
            problem_ = ErrorText("Sperre nicht möglich", error);
            return State::Unavailable;
        }
        // The holder before us may have removed the file between our open and our lock; a lock
        // on a file without a name guards nothing: start again with the file that has it.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && lstat(path_.constData(), &named) == 0 &&
            SameFile(opened, named)) {
            fd_ = fd;
            held_ = true;
            return State::Held;
        }
        close(fd);
    }
    problem_ = QStringLiteral("Sperrdatei wird laufend ersetzt");
    return State::Unavailable;
}

QByteArray FolderLock::ReadNote(int fd) const {
    QByteArray note(kMaxNoteBytes, '\0');
    const ssize_t n = pread(fd, note.data(), size_t(note.size()), 0);
    note.truncate(n > 0 ? qsizetype(n) : 0);
    return note;
}

bool FolderLock::WriteNote(const QByteArray& note) {
    if (!held_ || note.size() > kMaxNoteBytes)
        return false;
    return ftruncate(fd_, 0) == 0 && WriteAllAt(fd_, note);
}

void FolderLock::Release() {
    if (fd_ < 0)
        return;
    // Remove the name while still holding the lock: a start waiting on the old file finds
    // after its lock that the name is gone and takes the new file.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd_, &opened) == 0 && lstat(path_.constData(), &named) == 0 &&
        SameFile(opened, named))
        unlink(path_.constData());
    close(fd_);
    fd_ = -1;
    held_ = false;
}
