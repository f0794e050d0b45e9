#include "AppendLine.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void AppendLine(const QString& text, const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) {
        return;
    }
    const QByteArray line = text.toUtf8() + QByteArrayLiteral("\r\n");
    const QByteArray name = QFile::encodeName(path);
    // Whether this call makes the file: a file it made but could not fill is removed again, so
    // that an empty file never stands for a day's log whose header was lost (a full disk).
    bool created = false;
    int fd = -1;
    do {
        // O_NONBLOCK: a FIFO in the way must not hang the program (it is refused below).
        fd = open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = open(name.constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST) {
                // Made by someone else in between, or a link to nowhere: open it as it is.
                fd = open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                          0666);
            }
        }
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return;
    }
    struct stat before {};
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        close(fd);
        return;
    }
    ssize_t written = -1;
    do {
        written = write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(line.size())) {
        // A part of the line may have landed: take it back, the file keeps whole lines only.
        if (created && before.st_size == 0) {
            unlink(name.constData());
        } else if (ftruncate(fd, before.st_size) != 0) {
            // Nothing more can be done; the failure stays silent as for every other one.
        }
    }
    close(fd);
}
