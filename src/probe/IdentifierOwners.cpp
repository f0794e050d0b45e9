#include "IdentifierOwners.h"

#include <QList>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A table far longer than this is no table of ours to scan on every late answer.
constexpr qsizetype kMostTableBytes = 4 * 1024 * 1024;

// The whole file, read on the handle; empty when it cannot be opened.
QByteArray ReadTable(const char* path) {
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[8192];
    while (text.size() < kMostTableBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    ::close(fd);
    return text;
}
} // namespace

int OtherOwners(const QByteArray& table, quint16 identifier, quint64 ownInode) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout
    // inode ...", the local address as hex address ":" hex port.
    constexpr int kLocalField = 1;
    constexpr int kInodeField = 9;
    int others = 0;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() <= kInodeField)
            continue;
        const QByteArray& local = fields[kLocalField];
        const qsizetype colon = local.lastIndexOf(':');
        bool portOk = false;
        bool inodeOk = false;
        const uint port = colon < 0 ? 0 : local.mid(colon + 1).toUInt(&portOk, 16);
        const quint64 inode = fields[kInodeField].toULongLong(&inodeOk, 10);
        if (portOk && inodeOk && port == identifier && inode != ownInode)
            ++others;
    }
    return others;
}

bool IdentifierHasOtherOwner(int fd, quint16 identifier, bool ipv6) {
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return false;
    // The thread's own view: a thread may have entered another network namespace than the
    // process's first thread.
    QByteArray table =
        ReadTable(ipv6 ? "/proc/thread-self/net/icmp6" : "/proc/thread-self/net/icmp");
    if (table.isEmpty())
        table = ReadTable(ipv6 ? "/proc/self/net/icmp6" : "/proc/self/net/icmp");
    return OtherOwners(table, identifier, quint64(own.st_ino)) > 0;
}
