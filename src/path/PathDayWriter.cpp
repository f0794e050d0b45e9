#include "PathDayWriter.h"

#include "PathDayFile.h"
#include "PathDayRows.h"
#include "common/AppendLine.h"
#include "results/PingLog.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMinuteMs = 60'000;
}

PathDayWriter::PathDayWriter(QString folder, FolderHandle handle)
    : folder_(std::move(folder)), handle_(std::move(handle)) {}

PathDayWriter::~PathDayWriter() {
    Flush();
}

void PathDayWriter::Add(const QString& host, const PathRound& round, int intervalMs, int hostHop) {
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(round.startedAtMs);
    const bool perRound = intervalMs > kMinuteMs;
    const int second = started.time().msecsSinceStartOfDay() / 1000;
    // The rows' time: the minute's start, or the round's own second when each round is a row.
    const int rowSecond = perRound ? second : second - second % 60;
    if (host != host_ || started.date() != day_ || rowSecond != secondOfDay_)
        Flush();
    host_ = host;
    day_ = started.date();
    secondOfDay_ = rowSecond;
    if (hostHop > 0)
        hostHop_ = hostHop_ > 0 ? std::min(hostHop_, hostHop) : hostHop;
    for (const HopProbe& probe : round.hops) {
        if (probe.hop < 1 || probe.hop > kMaxHops)
            continue;
        HopTally& tally = hops_[probe.hop];
        if (HopAnswered(probe)) {
            tally.address = PathAddressText(*probe.from);
            tally.roundTripsMs[tally.address].push_back(probe.roundTripUs / 1000.0);
        } else {
            ++tally.lost;
        }
    }
    if (perRound)
        Flush();
}

void PathDayWriter::Flush() {
    if (secondOfDay_ < 0 || hops_.empty()) {
        hops_.clear();
        return;
    }
    const QString name = PathDayFileName(host_, day_);
    const bool safeName = PingLog::IsSafeFileName(name);
    if (std::exchange(firstFlush_, false) && safeName)
        TakeOverMinute(name);
    const QString timeText = PingLog::LocaleTimeText(QTime(0, 0).addSecs(secondOfDay_));
    QStringList rows;
    for (const auto& [hop, tally] : hops_) {
        if (hostHop_ > 0 && hop > hostHop_)
            break;
        if (tally.roundTripsMs.empty()) {
            RecordedHop row;
            row.hop = hop;
            row.address = QString::fromLatin1(kNoAddressText);
            row.sent = row.lost = tally.lost;
            rows << PathDayRow(timeText, secondOfDay_, row);
            continue;
        }
        for (const auto& [address, roundTripsMs] : tally.roundTripsMs) {
            RecordedHop row;
            row.hop = hop;
            row.address = address;
            row.sent = int(roundTripsMs.size());
            if (address == tally.address) {
                row.sent += tally.lost;
                row.lost = tally.lost;
            }
            const auto [least, largest] =
                std::minmax_element(roundTripsMs.begin(), roundTripsMs.end());
            row.minMs = *least;
            row.maxMs = *largest;
            row.medianMs = MedianOf(roundTripsMs);
            rows << PathDayRow(timeText, secondOfDay_, row);
        }
    }
    hops_.clear();
    hostHop_ = 0;
    secondOfDay_ = -1;
    if (!safeName)
        return; // the host cannot make a file name of the folder: nothing is written
    // All hops of the minute in one write: a file never holds half a minute.
    const QString header = QString::fromLatin1(kPathDayHeader);
    const QString lines = rows.join(QStringLiteral("\r\n"));
    if (handle_.Valid())
        AppendLineAfterHeaderIn(handle_.Fd(), header, lines, name);
    else
        AppendLineAfterHeader(header, lines, folder_ + name);
}

void PathDayWriter::TakeOverMinute(const QString& name) {
    // Decided on the opened handle, as the reader does: no link, nothing but a regular file.
    // The file is found in the folder kept open where there is one, else by its name.
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    const int fd = handle_.Valid()
                       ? openat(handle_.Fd(), QFile::encodeName(name).constData(), kFlags)
                       : open(QFile::encodeName(folder_ + name).constData(), kFlags);
    if (fd < 0)
        return;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kPathDayReadLimit ||
        status.st_size == 0) {
        close(fd);
        return;
    }
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    if (done != bytes.size() || !bytes.endsWith('\n')) {
        close(fd);
        return;
    }
    // The last rows, from the end back while they are of this minute.
    qsizetype cut = -1;
    std::vector<RecordedHop> rows;
    qsizetype end = bytes.size() - 1; // the last line's end
    while (end > 0) {
        const qsizetype start = bytes.lastIndexOf('\n', end - 1) + 1;
        QByteArrayView line(bytes.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const auto row = ParsePathDayRow(line);
        if (!row || row->secondOfDay != secondOfDay_)
            break;
        rows.push_back(row->hop);
        cut = start;
        end = start - 1;
    }
    if (cut < 0 || ftruncate(fd, cut) != 0) {
        close(fd);
        return;
    }
    close(fd);
    for (const RecordedHop& row : rows) {
        HopTally& tally = hops_[row.hop];
        tally.lost += row.lost;
        const int answered = row.sent - row.lost;
        if (answered <= 0 || row.address == QLatin1String(kNoAddressText))
            continue;
        if (tally.address.isEmpty())
            tally.address = row.address;
        // The row keeps least, median and largest: those stand for its answers (the least
        // and largest exactly, the median for the rest).
        std::vector<double>& trips = tally.roundTripsMs[row.address];
        trips.push_back(row.minMs);
        if (answered > 1)
            trips.push_back(row.maxMs);
        trips.insert(trips.end(), size_t(std::max(answered - 2, 0)), row.medianMs);
    }
}
