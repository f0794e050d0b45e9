#include "PathDayWriter.h"

#include "PathDayFile.h"
#include "PathDayRows.h"
#include "common/AppendLine.h"
#include "results/PingLog.h"

#include <QDateTime>
#include <algorithm>

namespace {
constexpr int kMinuteMs = 60'000;
}

PathDayWriter::PathDayWriter(QString folder, FolderHandle handle)
    : folder_(std::move(folder)), handle_(std::move(handle)) {}

PathDayWriter::~PathDayWriter() {
    Flush();
}

void PathDayWriter::Add(const QString& host, const PathRound& round, int intervalMs) {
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
    for (const HopProbe& probe : round.hops) {
        if (probe.hop < 1 || probe.hop > kMaxHops)
            continue;
        HopTally& tally = hops_[probe.hop];
        ++tally.sent;
        if (HopAnswered(probe)) {
            tally.address = PathAddressText(*probe.from);
            tally.roundTripsMs.push_back(probe.roundTripUs / 1000.0);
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
    const QString timeText = PingLog::LocaleTimeText(QTime(0, 0).addSecs(secondOfDay_));
    QStringList rows;
    for (const auto& [hop, tally] : hops_) {
        RecordedHop row;
        row.hop = hop;
        row.address = tally.address;
        row.sent = tally.sent;
        row.lost = tally.lost;
        if (!tally.roundTripsMs.empty()) {
            const auto [least, largest] =
                std::minmax_element(tally.roundTripsMs.begin(), tally.roundTripsMs.end());
            row.minMs = *least;
            row.maxMs = *largest;
            row.medianMs = MedianOf(tally.roundTripsMs);
        }
        rows << PathDayRow(timeText, secondOfDay_, row);
    }
    hops_.clear();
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
