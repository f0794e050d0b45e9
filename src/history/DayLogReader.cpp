#include "DayLogReader.h"

#include <QFile>
#include <QFileInfo>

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

DayLogReading ReadDayLog(const QString& path, QDate day, qint64 byteLimit) {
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
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return reading;
    }
    reading.opened = true;
    reading.fileSize = qint64(status.st_size);
    reading.modified = QFileInfo(path).lastModified();
    qint64 left = byteLimit < 0 ? reading.fileSize : std::min(byteLimit, reading.fileSize);
    // A row of this program is about 21 bytes: room for the whole file at once.
    reading.samples.Reserve(qsizetype(std::min<qint64>(left / 19 + 1, kMaxRowsPerFile)));

    QByteArray pending;    // the start of a line whose end is in the next chunk
    bool overlong = false; // the current line is far longer than any row: garbage
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    const auto takeLine = [&](QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!overlong && reading.samples.Size() < kMaxRowsPerFile) {
            if (const auto sample = ParseLogRow(line)) {
                reading.samples.Add(*sample);
                return;
            }
        }
        ++reading.skippedLines;
    };
    while (left > 0) {
        const qint64 got = file.read(chunk.data(), std::min(left, kChunkBytes));
        if (got <= 0)
            break; // cut short (the file shrank, or a read error): keep what is whole
        left -= got;
        const QByteArrayView data(chunk.constData(), got);
        qsizetype start = 0;
        for (qsizetype end; (end = data.indexOf('\n', start)) >= 0; start = end + 1) {
            if (pending.isEmpty()) {
                takeLine(data.sliced(start, end - start));
            } else {
                pending.append(data.sliced(start, end - start));
                takeLine(pending);
                pending.clear();
            }
            overlong = false;
        }
        if (!overlong)
            pending.append(data.sliced(start));
        if (pending.size() > kLongestLine) {
            pending.clear();
            overlong = true;
        }
    }
    if (!pending.isEmpty() || overlong)
        ++reading.skippedLines; // a last line without its line end: cut off
    reading.samples.ShrinkToFit();
    return reading;
}
