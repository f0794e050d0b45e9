#include "PathDayFile.h"

#include "PathDayRows.h"
#include "results/PingLog.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString PathDayFileName(const QString& host, const QDate& day) {
    return PingLog::FileName(host, day, QString::fromLatin1(kPathDayNameTemplate));
}

std::optional<std::vector<RecordedGroup>> ReadPathDayGroups(const QString& folder,
                                                            const QString& host, const QDate& day) {
    const QString name = PathDayFileName(host, day);
    if (!PingLog::IsSafeFileName(name))
        return std::nullopt;
    // Decided on the opened handle: a link at the name is refused, a FIFO or a device opens
    // without waiting and is refused by fstat.
    const int fd = open(QFile::encodeName(folder + name).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kPathDayReadLimit) {
        close(fd);
        return std::nullopt;
    }
    // One byte more than the bound: a file that grew beyond it since fstat is seen to.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    bool failed = false;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        done += got;
        if (done == bytes.size() && done <= kPathDayReadLimit)
            bytes.resize(qMin<qsizetype>(bytes.size() * 2, kPathDayReadLimit + 1));
    }
    close(fd);
    if (failed || done > kPathDayReadLimit)
        return std::nullopt;
    bytes.truncate(done);
    return ParsePathDayFile(bytes, day);
}

std::optional<PathSnapshot> ReadPathDay(const QString& folder, const QString& host,
                                        const QDate& day) {
    const auto groups = ReadPathDayGroups(folder, host, day);
    if (!groups)
        return std::nullopt;
    // The whole day: a span longer than any day (one with a clock change included).
    PathFigures figures(26LL * 60 * 60 * 1000, PathFigures::Judging::WholeSpan);
    figures.Reset(host);
    for (const RecordedGroup& group : *groups)
        figures.AddRecorded(group.atMs, group.hops);
    return figures.Snapshot();
}
