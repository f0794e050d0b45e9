/*
 * Writes with pwrite at the running offset, so the descriptor's position is untouched; a write of
 * zero bytes counts as a failure and ends the loop.
 */
#include "WriteAllAt.h"

#include <cerrno>
#include <unistd.h>

bool WriteAllAt(int fd, const QByteArray& content) {
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n =
            pwrite(fd, content.constData() + done, size_t(content.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
