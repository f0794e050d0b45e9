#include "AppendLine.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW: a link planted at the name is refused (ELOOP), never written through.
// O_NONBLOCK: a FIFO in the way must not hang the program (it is refused after fstat).
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

struct OpenedFile {
    int fd = -1;
    bool created = false; // this call made the file
};

// name relative to folder (AT_FDCWD: a path as it is).
OpenedFile OpenForAppend(int folder, const QByteArray& name) {
    OpenedFile file;
    for (int attempt = 0; attempt < 4 && file.fd < 0; ++attempt) {
        file.fd = openat(folder, name.constData(), kOpenFlags);
        if (file.fd >= 0 || errno == EINTR)
            continue;
        if (errno != ENOENT)
            break; // a link (ELOOP), no permission, no folder: nothing is written
        // A new file is made by this call alone; a link or file that appeared at the name in
        // between (EEXIST) is opened as it is on the next attempt, a link refused there.
        file.fd = openat(folder, name.constData(), kOpenFlags | O_CREAT | O_EXCL, 0666);
        file.created = file.fd >= 0;
        if (file.fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    return file;
}

// Writes line to the end of the file in one write, after header when the file is empty (header
// null: the line alone), or takes back what landed of them. name is relative to folder.
void AppendBytes(int folder, const QByteArray& name, const QByteArray& line,
                 const QString* header) {
    if (name.isEmpty() || name.contains('\0'))
        return;
    const OpenedFile file = OpenForAppend(folder, name);
    if (file.fd < 0)
        return;
    struct stat before {};
    if (fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        close(file.fd);
        return;
    }
    // The header's bytes are made only for the first row of a file.
    const QByteArray bytes = before.st_size == 0 && header != nullptr
                                 ? header->toUtf8() + QByteArrayLiteral("\r\n") + line
                                 : line;
    ssize_t written = -1;
    do {
        written = write(file.fd, bytes.constData(), size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(bytes.size())) {
        // A part of the lines may have landed: take it back, the file keeps whole lines only.
        // A file this call made and could not fill is removed, so that an empty file never
        // stands for a day's log whose header was lost.
        if (file.created && before.st_size == 0) {
            unlinkat(folder, name.constData(), 0);
        } else if (ftruncate(file.fd, before.st_size) != 0) {
            // Nothing more can be done; the failure stays silent as for every other one.
        }
    }
    close(file.fd);
}

} // namespace

void AppendLine(const QString& text, const QString& path) {
    AppendBytes(AT_FDCWD, QFile::encodeName(path), text.toUtf8() + QByteArrayLiteral("\r\n"),
                nullptr);
}

void AppendLineAfterHeader(const QString& header, const QString& row, const QString& path) {
    AppendBytes(AT_FDCWD, QFile::encodeName(path), row.toUtf8() + QByteArrayLiteral("\r\n"),
                &header);
}

void AppendLineAfterHeaderIn(int folder, const QString& header, const QString& row,
                             const QString& fileName) {
    if (folder < 0 || fileName.contains(u'/'))
        return; // a name in the folder only, never a path that leaves it
    AppendBytes(folder, QFile::encodeName(fileName), row.toUtf8() + QByteArrayLiteral("\r\n"),
                &header);
}
