/*
 * Shares one descriptor among copies through a shared pointer whose deleter closes it; ThroughPath
 * offers the /proc path only while it still names that descriptor's folder.
 */
#include "FolderHandle.h"

#include <sys/stat.h>
#include <unistd.h>

FolderHandle::FolderHandle(int fd) {
    if (fd >= 0)
        fd_ = std::shared_ptr<const int>(new int(fd), [](const int* kept) {
            close(*kept);
            delete kept;
        });
}

QByteArray FolderHandle::ThroughPath() const {
    if (!fd_)
        return {};
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(*fd_);
    struct stat named {};
    struct stat opened {};
    // Device and inode must match, otherwise the path leads elsewhere.
    if (stat(path.constData(), &named) != 0 || fstat(*fd_, &opened) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return {};
    return path + '/';
}
