#include "DayLogReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;
constexpr qsizetype kLongestLine = 4096; // a row is about 21 bytes

// A whole decimal number of 1 to 9 digits, no sign, no blanks.
std::optional<qint32> WholeNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qint32 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<DaySample> ParseLogRow(QByteArrayView line) {
    if (line.size() > kLongestLine)
        return std::nullopt; // however it ends, no row of the program is that long
    QByteArrayView fields[4];
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = i < 3 ? line.indexOf(',', start) : line.size();
        if (comma < 0)
            return std::nullopt;
        fields[i] = line.sliced(start, comma - start);
        start = comma + 1;
    }
    if (fields[3].contains(','))
        return std::nullopt;
    // The time of writing is the locale's text; it has to be there, but its form varies.
    if (fields[0].trimmed().isEmpty())
        return std::nullopt;
    const auto seconds = WholeNumber(fields[1]);
    const auto interval = WholeNumber(fields[2]);
    const auto ms = WholeNumber(fields[3]);
    if (!seconds || !interval || !ms || *seconds >= kDaySeconds || *interval < 1 ||
        *interval > 0xffff || *ms > kLoggedFailureMs)
        return std::nullopt;
    DaySample sample;
    sample.secondsOfDay = quint32(*seconds);
    sample.intervalSeconds = quint16(*interval);
    sample.loggedMs = quint16(*ms);
    return sample;
}

DayLogParser::DayLogParser(QDate day, qsizetype expectedRows) {
    reading_.samples = DaySampleSet(day);
    reading_.samples.Reserve(expectedRows);
}

void DayLogParser::TakeLine(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (!overlong_ && reading_.samples.Size() < kMaxRowsPerFile) {
        if (const auto sample = ParseLogRow(line)) {
            reading_.samples.Add(*sample);
            return;
        }
    }
    ++reading_.skippedLines;
}

void DayLogParser::Feed(QByteArrayView data) {
    qsizetype start = 0;
    for (qsizetype end; (end = data.indexOf('\n', start)) >= 0; start = end + 1) {
        if (pending_.isEmpty()) {
            TakeLine(data.sliced(start, end - start));
        } else {
            pending_.append(data.sliced(start, end - start));
            TakeLine(pending_);
            pending_.clear();
        }
        overlong_ = false;
    }
    if (!overlong_)
        pending_.append(data.sliced(start));
    if (pending_.size() > kLongestLine + 1) { // a line and its CR
        pending_.clear();
        overlong_ = true;
    }
}

DayLogReading DayLogParser::Finish() {
    if (!pending_.isEmpty() || overlong_)
        ++reading_.skippedLines; // a last line without its line end: cut off
    pending_.clear();
    overlong_ = false;
    reading_.samples.ShrinkToFit();
    return std::move(reading_);
}

DayLogReading ReadDayLog(const QString& path, QDate day, qint64 byteLimit,
                         const std::atomic<bool>* abandon) {
    DayLogReading reading;
    reading.samples = DaySampleSet(day);
    // Only an ordinary file is read: a pipe or a device planted at the name would block the
    // reading thread or never end. Opened without waiting, then looked at.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return reading;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return reading;
    }
    const qint64 fileSize = qint64(status.st_size);
    const qint64 wanted = byteLimit < 0 ? fileSize : std::min(byteLimit, fileSize);
    qint64 left = std::min(wanted, kDayLogReadLimit);
    // A row of this program is about 21 bytes: room for the whole file at once.
    DayLogParser parser(day, qsizetype(std::min<qint64>(left / 19 + 1, kMaxRowsPerFile)));
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    while (left > 0 && !(abandon && abandon->load(std::memory_order_relaxed))) {
        const ssize_t got = read(fd, chunk.data(), size_t(std::min(left, kChunkBytes)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // cut short (the file shrank, or a read error): keep what is whole
        left -= got;
        parser.Feed(QByteArrayView(chunk.constData(), got));
    }
    close(fd);
    reading = parser.Finish();
    reading.opened = true;
    reading.fileSize = fileSize;
    reading.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                                      status.st_mtim.tv_nsec / 1'000'000);
    reading.passedOverBytes = std::max<qint64>(0, wanted - kDayLogReadLimit);
    return reading;
}
